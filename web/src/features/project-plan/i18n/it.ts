// Texts of project plans: statuses, progress kinds and reasons.
export const it = {
  projectPlan: {
    draft: "Bozza",
    approved: "Approvato",
    active: "In corso",
    ready: "Pronto per il merge finale",
    completed: "Completato",
    suspended: "Sospeso · in attesa di approvazione",
    repairTask: "Attività correttiva",
    progress_completed: "Completato",
    progress_active: "In corso",
    progress_review: "In verifica",
    progress_attention: "Richiede intervento",
    progress_pending: "Da iniziare",
    reason_approval: "È richiesta la tua approvazione dell’attività.",
    reason_approval_other: "In attesa dell’approvazione di un collega.",
    reason_migration: "Applica o conferma le migrazioni indicate dal tester.",
    reason_drift: "Rivedi i requisiti modificati o i prerequisiti di questa attività.",
    reason_unavailable: "Attività archiviata o non disponibile.",
    reason_blocked: "Apri l’attività per verificare e risolvere il blocco.",
    actionFailed: "Operazione sul piano non completata.",
  },
};
