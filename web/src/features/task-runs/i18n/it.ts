// Texts of the task agent runs: the run checks, the agent and model choice,
// the project queue and the queue runs sent to another computer.
export const it = {
  queue: {
    assignAgent: "Assegna la task a un agente AI per farla eseguire.",
    humanReview: "La review è gestita da un umano. Sposta la task in To do solo dopo una verifica.",
    blockedError: "La task è bloccata da un errore. Spostala in To do per farla eseguire di nuovo all’agente.",
    alreadyDone: "La task è già completata.",
    moveToTodo: "Sposta la task in To do quando è pronta per l’agente.",
    runsFromDate: "L’agente la esegue dal {{date}}, la data di inizio nel Gantt.",
    startingOn: "Avvio la coda su {{name}}…",
    startedOn: "Coda avviata su {{name}}",
    startedOnWith: "Coda avviata su {{name}}. {{message}}",
    startFailedOn: "Impossibile avviare la coda su {{name}}",
    startFailed: "Impossibile avviare la coda",
    noAnswer: "Il computer non ha risposto.",
  },
  workspace: {
    stopTaskFirst: "Interrompi prima l’esecuzione in corso su questa task.",
    taskNotAgentRunnable: "Questa task non è eseguibile dall’agente.",
    agentsDesktop:
      "Gli agenti sono disponibili in Plinthwick Office sul desktop. Avvia l’app per parlare con i modelli.",
    needLocalFolder: "{{name}}: indica la cartella locale del progetto",
    queueAlreadyRunning: "{{name}}: la coda è già in esecuzione, una task alla volta.",
    queueStarted: "Coda avviata",
    noTodoDue: "{{name}}: nessuna To do assegnata a te in scadenza oggi o già iniziata nel Gantt.",
    queueInterrupted: "{{name}}: coda interrotta. La task in corso viene fermata; le successive restano in To do.",
    mentionConfiguredAgent:
      "{{name}}: menziona un agente configurato con @Nome, oppure configura provider e modello sull’agente menzionato",
    configureAssignedAgent: "{{name}}: configura provider e modello sull’agente assegnato",
    selectTaskModel: "{{name}}: seleziona un modello per questa task",
    agentDidNotFinish: "{{name}}: l’agente non ha completato la task",
    agentTimeFailed: "{{name}}: impossibile registrare il tempo agente",
  },
  taskRuns: {
    claimLost: "Presa in carico del task persa prima del completamento.",
    manualRunStopped: "Esecuzione manuale interrotta.",
    runStopped: "Esecuzione interrotta",
    failurePhase: "Esecuzione del task",
    failureComment: "{{phase}} non riuscita: {{message}}",
    remoteTaskFailed: "Impossibile avviare la task remota",
    runFailed: "Esecuzione non riuscita",
    updateFailed: "Impossibile aggiornare la richiesta",
  },
  desktop: {
    queueNoLocalFolder: "Su questo computer non c’è la cartella dei progetti in coda.",
    queueAlreadyBusy: "L’agente è già al lavoro su questo computer.",
    queueWithoutFolder: "Senza cartella: {{names}}",
    queueAlreadyRunningList: "Già in esecuzione: {{names}}",
  },
  agentModels: {
    dialogTitleWhere: "Dove eseguo {{name}}?",
    dialogTitle: "Come eseguo {{name}}?",
    theTask: "la task",
    promptPinnedOffline:
      "Il computer che ha iniziato questa task è spento. Scegli un altro computer connesso per continuare.",
    promptNoRuntime:
      "Da qui non gira nulla: scegli uno dei computer connessi. Il tuo lo vedi se Plinthwick Office è aperto; quelli dei colleghi se li hanno condivisi.",
    promptPinnedOfflineEmpty:
      "Il computer che ha iniziato questa task è spento e al momento nessun altro computer è connesso.",
    promptNoRuntimeNoProvider: "Da qui non gira nulla e nessun computer connesso ha {{provider}} configurato.",
    promptNoRuntimeEmpty:
      "Da qui non gira nulla e al momento nessun computer è connesso. Apri Plinthwick Office sul tuo PC, o chiedi a un collega di condividere il suo.",
    promptProviderMissing: "{{name}} usa {{model}}, ma quel provider non è configurato su questo computer.",
    promptUnconfigured: "{{name}} non ha ancora un modello predefinito.",
    runSummary:
      "Scegli il modello per questa esecuzione di {{name}}. Puoi salvare la scelta come configurazione personale.",
    dialogBody:
      "Scegli il modello con cui {{name}} lavora su questo computer. Il default dell’account resta invariato per gli altri.",
    connectedComputers: "Computer connessi",
    runOnTeammate: "Esegui sul computer di un collega",
    runOnTeammateHint:
      "La task gira con le credenziali e il repository del collega, che vede l’attività nella sua app.",
    noRunnersWithProvider:
      "Nessuno ha {{provider}} configurato su un computer acceso: configuralo in Plinthwick Office › Provider o chiedi a un collega di farlo.",
    localExecution: "Su questo computer",
    yourModel: "Il tuo modello",
    yourModelHint: "Solo i provider autenticati su questo computer.",
    noProvidersHere: "Nessun provider autenticato su questo computer. Configurane uno in Plinthwick Office › Provider.",
    runtimeUnavailable:
      "Il servizio degli agenti non è disponibile su questo computer. Apri Plinthwick Office sul desktop e configura un provider in Plinthwick Office › Provider.",
    remember: "Salva come mia configurazione per {{name}}",
    runHereAction: "Esegui qui",
    providerAndModel: "Provider e modello",
    provider: "Provider",
    model: "Modello",
    chooseProvider: "Scegli provider",
    chooseModel: "Scegli modello",
    differentFromDifficulty: "Stai usando un modello diverso da quello della difficoltà.",
    difficultyDefault: "Se non scegli un modello, si usa quello della difficoltà (o il predefinito).",
    useDifficultyModel: "Usa il modello della difficoltà",
    loadFailed: "Impossibile caricare gli agenti e le configurazioni personali",
    waitingForModel:
      "{{name}} è in attesa: il modello {{model}} non è disponibile. Configura un provider e un modello prima di riprovare.",
    saveFailed: "Impossibile salvare il modello personale",
    noRunnersOnline:
      "Nessun computer connesso: apri Plinthwick Office sul tuo PC o chiedi a un collega di condividere il suo.",
  },
  tasks: {
    missingContext: "Contesto attività mancante",
  },
};
