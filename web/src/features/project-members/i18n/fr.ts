export const fr = {
  projects: {
    members: "Membres",
    role: "Rôle",
    roleOwner: "Propriétaire",
    roleMember: "Membre",
    ownerMin: "Le projet doit avoir au moins un propriétaire",
    roleUpdateError: "Impossible de mettre à jour le rôle",
    projectMissing: "Projet manquant",
  },
  taskApproval: {
    requireApproval: "Nécessite une approbation",
    requireAiReview: "Nécessite une revue IA",
    canMergePrimary: "Peut fusionner dans la branche principale",
    allowedColumns: "Colonnes autorisées",
    ruleUpdated: "Règle de revue mise à jour",
    ruleFailed: "Impossible de mettre à jour la règle",
    permissionUpdated: "Permission mise à jour",
    permissionFailed: "Impossible de mettre à jour la permission",
    moveNotAllowed: "Vous n’êtes pas autorisé à déplacer des tâches dans cette colonne",
  },
};
