export const fr = {
  tasks: {
    uploadFile: "Téléverser un fichier",
    loadingAttachments: "Chargement des pièces jointes…",
    noAttachments: "Aucune pièce jointe",
    previewUnavailable: "Aperçu indisponible",
    downloadNamed: "Télécharger {{name}}",
    deleteNamed: "Supprimer {{name}}",
    replaceNamed: "Remplacer {{name}}",
    attachmentsError: "Erreur lors du chargement des pièces jointes",
    uploadError: "Erreur lors de l’envoi des pièces jointes",
    deleteAttachmentError: "Impossible de supprimer la pièce jointe",
  },
};
