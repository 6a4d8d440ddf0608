export const fr = {
  tasks: {
    attachments: "Pièces jointes",
    history: "Historique",
    collaboration: "Collaboration",
    collaborationHint: "Commentaires, pièces jointes et historique des modifications",
    writeCommentPlaceholder: "Écrivez un commentaire ou joignez une photo… Utilisez @ pour mentionner",
    attachPhoto: "Joindre une photo au commentaire",
    comment: "Commenter",
    maxPhotos: "Vous pouvez joindre au maximum {{count}} photos par commentaire.",
    edited: "(modifié)",
    deleteComment: "Supprimer le commentaire",
    editComment: "Modifier le commentaire",
    loadOlder: "Charger les précédents",
    collaborationError: "Erreur pendant la collaboration",
    activityError: "Erreur d’activité",
    promptNoComments: "- Aucun commentaire",
  },
};
