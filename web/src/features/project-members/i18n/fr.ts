export const fr = {
  projects: {
    members: "Membres",
    role: "Rôle",
    roleOwner: "Propriétaire",
    roleMember: "Membre",
    ownerMin: "Le projet doit avoir au moins un propriétaire",
    roleUpdateError: "Erreur lors de la mise à jour du rôle",
    roleUpdated: "Rôle mis à jour",
    projectMissing: "Projet manquant",
  },
  projectMembers: {
    creator: "Créateur",
    reviewsTitle: "Revues des tâches",
    operationsTitle: "Opérations autorisées",
    approvalRule: "Les tâches créées par cet utilisateur demandent une approbation",
    aiReviewRule: "Les tâches créées par cet utilisateur demandent une pré-revue IA",
    moveColumns: "Peut déplacer les tâches dans les colonnes",
  },
  taskApproval: {
    canMergePrimary: "Peut fusionner dans la branche principale",
    ruleUpdated: "Règle de revue mise à jour",
    ruleFailed: "Impossible de mettre à jour la règle",
    permissionUpdated: "Permission mise à jour",
    permissionFailed: "Impossible de mettre à jour la permission",
    moveNotAllowed: "Vous n’êtes pas autorisé à déplacer des tâches dans cette colonne",
  },
};
