import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  kanban: {
    missingDependency: "eine Abhängigkeit ist nicht mehr im Projekt",
    dependencyNotRun: "„{{name}}“ wurde noch nicht ausgeführt",
    dependencyNoBranch: "„{{name}}“ hat keinen Branch, von dem aus begonnen werden kann",
    dependencyNoMergedCommit: "„{{name}}“ wurde integriert, aber der erfasste Commit fehlt",
  },
  errors: {
    taskRepositoryRequired: "Die Aufgabe braucht den lokalen Ordner des Repositorys.",
    taskWorktreeRequired:
      "Der Worktree der Aufgabe ist nicht verfügbar. Die Ausführung kann nicht im Hauptordner starten.",
    taskWorktreeBranchMismatch:
      "Der Worktree ist nicht auf dem Branch der Aufgabe {{branch}}. Die Ausführung wurde abgebrochen.",
    runAborted: "Ausführung abgebrochen",
  },
  taskGitComment: {
    completed: "Ich habe die Arbeit an „{{taskName}}“ abgeschlossen. Sie ist bereit für deine Prüfung.",
    failed: "Ich konnte „{{taskName}}“ nicht abschließen. Die Aufgabe braucht noch Aufmerksamkeit.",
    saved: "Die Änderungen der Aufgabe wurden gespeichert. Du kannst sie in Plinthwick Tree ansehen.",
    unchanged: "Diese Ausführung hat keine neuen Änderungen zum Speichern ergeben.",
  },
  taskGit: {
    staleBranch:
      "Der vorhandene Branch `{{branch}}` geht nicht mehr von `{{base}}` aus. Verwirf den unvollständigen Branch oder stelle den Ausgangsbranch wieder her, bevor du die Aufgabe erneut startest.",
    resolutionFailed:
      "Die automatische Auflösung der Abhängigkeit {{branch}} konnte nicht abgeschlossen werden. {{reason}}",
    resolutionUnverified: "Auflösung nicht überprüft.",
    resolvingConflicts:
      "Ich habe Konflikte zwischen den Arbeiten gefunden. Ich starte die automatische Auflösung und die Projektprüfungen, bevor es weitergeht.",
    conflictsResolved: "Konflikte gelöst und Integration überprüft. Bestandene Prüfungen: {{checks}}.",
    worktreeChanged: "Der Worktree der Aufgabe hat sich während der Konfliktlösung geändert.",
    prepareFailed: "Der Git-Branch konnte nicht erstellt werden",
    finishFailed: "Der Git-Branch konnte nicht abgeschlossen werden",
    movedToBlocked: "Die Aufgabe wurde nach blocked verschoben.",
    linkFailed: "Der Branch der Aufgabe wurde nicht erfasst: {{error}}",
  },
  workspace: {
    destBranch: "der Ziel-Branch",
    mergeConflictFrom: " vom Branch `{{branch}}`",
    mergeConflictFailed: "Der Merge{{origin}} nach `{{destination}}` ist wegen Git-Konflikten fehlgeschlagen.",
    mergeConflictResolve:
      "Löse die Konflikte mit `{{destination}}`: integriere diesen Branch in den Branch der Aufgabe, bereinige alle Dateien mit Konflikten und committe auf dem Branch der Aufgabe.",
    mergeConflictLeaveReady:
      "Schließe den Merge auf dem Ziel-Branch nicht selbst ab: lass die Aufgabe bereit für einen neuen Merge ohne Konflikte.",
  },
  projects: {
    primaryBranchInvalid: "Verwende nur Buchstaben, Ziffern, Punkt, Bindestrich, Unterstrich und Schrägstrich.",
  },
  git: {
    authRequired: "Anmeldung erforderlich",
    mergeProjectUnavailable: "Projekt nicht verfügbar, um die Merge-Berechtigungen zu prüfen",
    deliveryHeadsDiffer: "Die Pläne dieses Ordners verlangen unterschiedliche Liefer-Commits.",
  },
};
