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
    stopTaskFirst: "Stoppe zuerst die laufende Ausführung dieser Aufgabe.",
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
    dialogTitleWhere: "Wo führe ich {{name}} aus?",
    dialogTitle: "Wie führe ich {{name}} aus?",
    theTask: "die Aufgabe",
    promptPinnedOffline:
      "Der Computer, der diese Aufgabe begonnen hat, ist ausgeschaltet. Wähle einen anderen verbundenen Computer, um weiterzumachen.",
    promptNoRuntime:
      "Von hier läuft nichts: Wähle einen der verbundenen Computer. Deinen siehst du, wenn Plinthwick Office geöffnet ist; die der Kollegen, wenn sie sie geteilt haben.",
    promptPinnedOfflineEmpty:
      "Der Computer, der diese Aufgabe begonnen hat, ist ausgeschaltet, und gerade ist kein anderer Computer verbunden.",
    promptNoRuntimeNoProvider: "Von hier läuft nichts, und kein verbundener Computer hat {{provider}} eingerichtet.",
    promptNoRuntimeEmpty:
      "Von hier läuft nichts, und gerade ist kein Computer verbunden. Öffne Plinthwick Office auf deinem PC oder bitte einen Kollegen, seinen zu teilen.",
    promptProviderMissing:
      "{{name}} verwendet {{model}}, aber dieser Anbieter ist auf diesem Computer nicht eingerichtet.",
    promptUnconfigured: "{{name}} hat noch kein Standardmodell.",
    runSummary:
      "Wähle das Modell für diese Ausführung von {{name}}. Du kannst die Wahl als persönliche Einstellung speichern.",
    dialogBody:
      "Wähle das Modell, mit dem {{name}} auf diesem Computer arbeitet. Der Standard des Kontos bleibt für die anderen gleich.",
    connectedComputers: "Verbundene Computer",
    runOnTeammate: "Auf dem Computer eines Kollegen ausführen",
    runOnTeammateHint:
      "Die Aufgabe läuft mit den Zugangsdaten und dem Repository des Kollegen, der die Aktivität in seiner App sieht.",
    noRunnersWithProvider:
      "Niemand hat {{provider}} auf einem eingeschalteten Computer eingerichtet: richte es in Plinthwick Office › Anbieter ein oder bitte einen Kollegen darum.",
    localExecution: "Auf diesem Computer",
    yourModel: "Dein Modell",
    yourModelHint: "Nur die auf diesem Computer angemeldeten Anbieter.",
    noProvidersHere:
      "Auf diesem Computer ist kein Anbieter angemeldet. Richte einen in Plinthwick Office › Anbieter ein.",
    runtimeUnavailable:
      "Der Agentendienst ist auf diesem Computer nicht verfügbar. Öffne Plinthwick Office auf dem Desktop und richte einen Anbieter in Plinthwick Office › Anbieter ein.",
    remember: "Als meine Einstellung für {{name}} speichern",
    runHereAction: "Hier ausführen",
    providerAndModel: "Anbieter und Modell",
    provider: "Anbieter",
    model: "Modell",
    chooseProvider: "Anbieter wählen",
    chooseModel: "Modell wählen",
    differentFromDifficulty: "Du verwendest ein anderes Modell als das der Schwierigkeit.",
    difficultyDefault: "Ohne gewähltes Modell wird das der Schwierigkeit (oder der Standard) verwendet.",
    useDifficultyModel: "Modell der Schwierigkeit verwenden",
    loadFailed: "Die Agenten und die persönlichen Einstellungen konnten nicht geladen werden",
    waitingForModel:
      "{{name}} wartet: das Modell {{model}} ist nicht verfügbar. Stelle einen Anbieter und ein Modell ein, bevor du es erneut versuchst.",
    saveFailed: "Das persönliche Modell konnte nicht gespeichert werden",
    noRunnersOnline:
      "Kein Computer verbunden: öffne Plinthwick Office auf deinem PC oder bitte einen Kollegen, seinen freizugeben.",
  },
  tasks: {
    missingContext: "Aufgabenkontext fehlt",
  },
};
