// Texts of the project members and their task rules.
export const it = {
  projects: {
    members: "Membri",
    role: "Ruolo",
    roleOwner: "Proprietario",
    roleMember: "Membro",
    ownerMin: "Il progetto deve avere almeno un proprietario",
    roleUpdateError: "Impossibile aggiornare il ruolo",
    projectMissing: "Progetto mancante",
  },
  taskApproval: {
    requireApproval: "Richiede approvazione",
    requireAiReview: "Richiede revisione AI",
    canMergePrimary: "Può fare merge nel branch principale",
    allowedColumns: "Colonne consentite",
    ruleUpdated: "Regola di revisione aggiornata",
    ruleFailed: "Impossibile aggiornare la regola",
    permissionUpdated: "Permesso aggiornato",
    permissionFailed: "Impossibile aggiornare il permesso",
    moveNotAllowed: "Non sei autorizzato a spostare i task in questa colonna",
  },
};
