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
    resolveConflicts: "Konflikte lösen",
    mergeConflictStartFailed: "Die Konfliktlösung konnte nicht gestartet werden",
    mergeFailed: "Merge von {{source}} in {{target}} fehlgeschlagen",
    mergeOkSideFail: "Merge erfolgreich, aber Kommentar oder Spalte der Aufgabe wurden nicht aktualisiert",
    mergedInto: "{{source}} wurde in {{target}} gemergt",
    noCompare: "Kein Vergleichspunkt für diese Änderungen",
    yesMerge: "Ja, mergen",
    columnMoveRefused: "Du darfst keine Aufgaben in diese Spalte verschieben",
    delegatedMergeUnavailable:
      "Das Mergen auf einem anderen Computer ist noch nicht verfügbar: Öffne das Projekt in der Desktop-App auf dem Computer mit dem Ordner.",
    gitDiffTitle: "Git-Diff",
    noBranch: "kein Branch",
    fromBase: " · von {{base}}",
    filesSplit: " · {{count}} Dateien · geteilte Ansicht",
    showImages: "Fotos zeigen",
    hideImages: "Fotos ausblenden",
    refresh: "Aktualisieren",
    noChangesVs: "Keine Änderungen gegenüber {{base}}.",
    noChangesInRepo: "Keine Änderungen im Repository.",
    original: "Original",
    modifiedFile: "Geändert",
    imageAbsent: "In dieser Version gibt es kein Foto.",
    imageUnavailable: "Foto nicht verfügbar oder zu groß für die Vorschau.",
    binaryUnavailable: "Binärdatei: Die geteilte Ansicht ist nicht verfügbar.",
    noHunkUntracked: "Kein Hunk im HEAD-Diff für diese Datei. Sie ist vielleicht nicht versioniert.",
    noHunk: "Kein Hunk im HEAD-Diff für diese Datei.",
    changeAdded: "Neu",
    changeDeleted: "Gelöscht",
    changeRenamed: "Umbenannt",
    changeModified: "Geändert",
    loginToResolve: "Melde dich an, damit der Agent die Konflikte löst",
    connectFolder: "Verbinde den lokalen Ordner des Projekts",
  },
  projects: {
    primaryBranchInvalid: "Verwende nur Buchstaben, Ziffern, Punkt, Bindestrich, Unterstrich und Schrägstrich.",
    localPathRequired: "Gib den Projektordner auf deinem Computer an",
    releaseUnavailable: "Releases nicht aktiviert oder Projektordner nicht verfügbar.",
    releasePlanTargetMismatch: "Das Ziel des Plans unterscheidet sich vom eingestellten Release-Branch.",
    gitInitConfirmTitle: "Git initialisieren?",
    gitInitConfirmBody:
      "Der gewählte Ordner enthält kein Git-Repository. Möchtest du git init in diesem Pfad ausführen?\n\n{{path}}",
    gitInitConfirmAction: "git init ausführen",
    gitInitialized: "Git-Repository im Ordner initialisiert",
    fullAccess: "Voller Zugriff auf den Computer",
    fullAccessUnavailable:
      "Die CLI-Sandbox ist auf diesem Computer nicht verfügbar: Lokale Läufe haben vollen Zugriff.",
    fullAccessOnHint:
      "Der Agent hat auf diesem Computer dieselben Rechte wie dein Benutzer: Er kann SSH-Schlüssel, Zugangsdaten und persönliche Daten lesen. Nutze es nur für dieses Projekt und nur wenn nötig.",
    fullAccessOffHint:
      "Der Agent nutzt die CLI-Sandbox, wo es eine gibt (Codex und Cursor schreiben nur im Projekt); Claude Code und Gemini genehmigen Befehle selbst. Schalte es nur ein, wenn du für Geräte signieren oder Archive erstellen musst.",
  },
  agentModels: {
    remotePullDirty:
      "Der Branch {{branch}} wurde gepusht, aber der lokale Ordner hat Änderungen: Ich habe ihn nicht geholt.",
    remotePullFailed: "Der Branch {{branch}} konnte nicht geholt werden: {{error}}",
    remotePushFailedShort: "Synchronisierung fehlgeschlagen",
    remoteNotAllowed: "Du darfst diesen Computer nicht verwenden",
    remoteNotIsolated:
      "Dieser Computer führt Läufe anderer Mitglieder nur in Docker aus: Installiere und starte Docker",
  },
  merge: {
    authRequired: "Anmeldung erforderlich",
    projectUnavailable: "Kein Projekt verfügbar, um die Merge-Berechtigungen zu prüfen",
    deliveryHeadsDiffer: "Die Pläne des Ordners verlangen unterschiedliche Liefer-Commits.",
    commentTitle: "Merge:",
    mergedOnto: "Aufgabe in `{{target}}` gemergt.",
  },
  account: {
    columnActionConfirm: "{{name}}\n↓\n{{parent}}\n\nMergen und den Branch der Aufgabe löschen?",
    columnActionConfirmKeep: "{{name}}\n↓\n{{parent}}\n\nMergen und den Branch der Aufgabe behalten?",
    columnActionConfirmTitle: "Die Aktion der Spalte ausführen?",
    columnActionMove: "Verschieben",
  },
  diffStat: {
    files: "{{count}} Dateien",
    additions: "{{count}} Zeilen hinzugefügt",
    deletions: "{{count}} Zeilen entfernt",
  },
};
