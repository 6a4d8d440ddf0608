import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  queue: {
    assignAgent: "Weise die Aufgabe einem KI-Agenten zu, damit er sie ausführt.",
    humanReview: "Die Prüfung macht ein Mensch. Verschiebe die Aufgabe erst nach einer Kontrolle nach To do.",
    blockedError:
      "Die Aufgabe ist durch einen Fehler blockiert. Verschiebe sie nach To do, damit der Agent sie erneut ausführt.",
    alreadyDone: "Die Aufgabe ist bereits erledigt.",
    moveToTodo: "Verschiebe die Aufgabe nach To do, wenn sie für den Agenten bereit ist.",
    runsFromDate: "Der Agent führt sie ab {{date}} aus, dem Startdatum im Gantt-Diagramm.",
    startingOn: "Starte die Warteschlange auf {{name}}…",
    startedOn: "Warteschlange auf {{name}} gestartet",
    startedOnWith: "Warteschlange auf {{name}} gestartet. {{message}}",
    startFailedOn: "Die Warteschlange konnte auf {{name}} nicht gestartet werden",
    startFailed: "Die Warteschlange konnte nicht gestartet werden",
    noAnswer: "Der Computer hat nicht geantwortet.",
  },
  workspace: {
    taskNotAgentRunnable: "Diese Aufgabe kann der Agent nicht ausführen.",
    agentsDesktop:
      "Agenten gibt es in Plinthwick Office auf dem Desktop. Starte die App, um mit den Modellen zu sprechen.",
    needLocalFolder: "{{name}}: gib den lokalen Ordner des Projekts an",
    queueAlreadyRunning: "{{name}}: die Warteschlange läuft bereits, eine Aufgabe nach der anderen.",
    queueStarted: "Warteschlange gestartet",
    noTodoDue: "{{name}}: keine dir zugewiesene To-do, die heute fällig oder im Gantt-Diagramm schon begonnen ist.",
    queueInterrupted:
      "{{name}}: Warteschlange unterbrochen. Die laufende Aufgabe wird gestoppt; die folgenden bleiben in To do.",
    mentionConfiguredAgent:
      "{{name}}: erwähne einen konfigurierten Agenten mit @Name oder stelle Anbieter und Modell beim erwähnten Agenten ein",
    configureAssignedAgent: "{{name}}: stelle Anbieter und Modell beim zugewiesenen Agenten ein",
    selectTaskModel: "{{name}}: wähle ein Modell für diese Aufgabe",
    agentDidNotFinish: "{{name}}: der Agent hat die Aufgabe nicht abgeschlossen",
    agentTimeFailed: "{{name}}: die Agentenzeit konnte nicht erfasst werden",
    remoteRunUnavailable:
      "{{name}}: die Ausführung auf einem anderen Computer ist in dieser Version noch nicht verfügbar.",
  },
  taskRuns: {
    claimLost: "Die Übernahme der Aufgabe ging vor dem Abschluss verloren.",
    manualRunStopped: "Manuelle Ausführung unterbrochen.",
    runStopped: "Ausführung unterbrochen",
    failurePhase: "Ausführung der Aufgabe",
    failureComment: "{{phase}} fehlgeschlagen: {{message}}",
    remoteTaskFailed: "Die entfernte Aufgabe konnte nicht gestartet werden",
    runFailed: "Ausführung fehlgeschlagen",
    updateFailed: "Die Anfrage konnte nicht aktualisiert werden",
  },
  desktop: {
    queueNoLocalFolder: "Auf diesem Computer gibt es keinen Ordner der Projekte in der Warteschlange.",
    queueAlreadyBusy: "Der Agent arbeitet auf diesem Computer bereits.",
    queueWithoutFolder: "Ohne Ordner: {{names}}",
    queueAlreadyRunningList: "Läuft bereits: {{names}}",
  },
  agentModels: {
    loadFailed: "Die Agenten und die persönlichen Einstellungen konnten nicht geladen werden",
    waitingForModel:
      "{{name}} wartet: das Modell {{model}} ist nicht verfügbar. Stelle einen Anbieter und ein Modell ein, bevor du es erneut versuchst.",
    saveFailed: "Das persönliche Modell konnte nicht gespeichert werden",
    noRunnersOnline:
      "Kein Computer verbunden: öffne Plinthwick Office auf deinem PC oder bitte einen Kollegen, seinen freizugeben.",
  },
};
