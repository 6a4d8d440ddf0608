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
    remoteRunUnavailable: "{{name}}: l’esecuzione su un altro computer non è ancora disponibile in questa versione.",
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
    loadFailed: "Impossibile caricare gli agenti e le configurazioni personali",
    waitingForModel:
      "{{name}} è in attesa: il modello {{model}} non è disponibile. Configura un provider e un modello prima di riprovare.",
    saveFailed: "Impossibile salvare il modello personale",
    noRunnersOnline:
      "Nessun computer connesso: apri Plinthwick Office sul tuo PC o chiedi a un collega di condividere il suo.",
  },
};
