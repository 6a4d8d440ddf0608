// Texts of the autonomy scheduler and the failures its workers report.
export const it = {
  autonomy: {
    preparationChanged: "Requisiti o regole cambiati durante la preparazione: checklist non applicata.",
    preparationFailed: "Preparazione non completata.",
    mcpCliRequired: "Configura una CLI con supporto MCP e completa l’accesso in Plinthwick Office › Provider.",
    modelUnavailable: "Il modello selezionato non è disponibile nella CLI locale.",
    localCliRequired: "Apri Plinthwick sul PC per usare la CLI locale.",
    invalidAnswer: "La risposta dell’agente non è un JSON valido.",
    unavailable: "Azioni autonome non disponibili.",
    noErrorDetails: "Errore senza dettagli disponibili.",
    phaseNotCompleted: " non completata.",
    errorPrefix: "Errore: ",
    workerNotAvailable: "Lavoro autonomo non ancora disponibile: {{name}}",
    planLeaseLost: "Presa in carico del piano persa.",
    preparationLeaseLost: "Presa in carico della preparazione persa.",
    taskLeaseLost: "Presa in carico del task persa.",
    reviewLeaseLost: "Claim della verifica perso.",
    learningLeaseLost: "Claim della memoria perso.",
    officeJobLost: "Il lavoro non è più attivo.",
  },
};
