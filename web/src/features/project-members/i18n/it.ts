// Texts of the project members and their task rules.
export const it = {
  projects: {
    members: "Membri",
    role: "Ruolo",
    roleOwner: "Proprietario",
    roleMember: "Membro",
    ownerMin: "Il progetto deve avere almeno un proprietario",
    roleUpdateError: "Errore durante l'aggiornamento del ruolo",
    roleUpdated: "Ruolo aggiornato",
    projectMissing: "Progetto mancante",
  },
  projectMembers: {
    creator: "Creatore",
    reviewsTitle: "Revisioni dei task",
    operationsTitle: "Operazioni consentite",
    approvalRule: "I task creati da questo utente richiedono approvazione",
    aiReviewRule: "I task creati da questo utente richiedono prerevisione AI",
    moveColumns: "Può spostare i task nelle colonne",
    noColumnAllowed: "Nessuna colonna consentita",
    columnsLoading: "Caricamento colonne…",
    searchColumns: "Cerca colonne…",
    noColumnFound: "Nessuna colonna trovata",
  },
  taskApproval: {
    canMergePrimary: "Può fare merge nel branch principale",
    ruleUpdated: "Regola di revisione aggiornata",
    ruleFailed: "Impossibile aggiornare la regola",
    permissionUpdated: "Permesso aggiornato",
    permissionFailed: "Impossibile aggiornare il permesso",
    moveNotAllowed: "Non sei autorizzato a spostare i task in questa colonna",
  },
};
