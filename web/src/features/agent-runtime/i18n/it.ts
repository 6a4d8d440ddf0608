// Texts of the agent runtime: run checks, Ask failures and finish notices.
export const it = {
  workspace: {
    askAlreadyRunning: "{{name}}: una domanda Ask è già in corso.",
    taskAlreadyRunning: "{{name}}: questa task è già in esecuzione.",
    agentAlreadyWorking: "{{name}}: l’agente di questo progetto è già al lavoro.",
    agentErrorOn: "Errore agente su {{name}}",
    workFinished: "{{project}}: il lavoro su “{{task}}” è terminato.",
    resumedRunNeedsCheck:
      "{{project}}: l’esecuzione di “{{task}}” è finita mentre l’app era chiusa e il suo lavoro non è stato registrato. Controllala prima di approvarla.",
  },
};
