// Texts of the autonomy scheduler and the failures its workers report.
export const it = {
  autonomy: {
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
