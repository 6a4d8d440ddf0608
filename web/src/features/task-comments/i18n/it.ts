// Texts of task comments, history and the collaboration panel.
export const it = {
  tasks: {
    attachments: "Allegati",
    history: "History",
    collaboration: "Collaborazione",
    collaborationHint: "Commenti, allegati e cronologia modifiche",
    writeCommentPlaceholder: "Scrivi un commento o allega una foto… Usa @ per menzionare",
    attachPhoto: "Allega foto al commento",
    comment: "Commenta",
    maxPhotos: "Puoi allegare al massimo {{count}} foto per commento.",
    edited: "(modificato)",
    deleteComment: "Elimina commento",
    editComment: "Modifica commento",
    loadOlder: "Carica precedenti",
    collaborationError: "Errore durante la collaborazione",
    activityError: "Errore attività",
    mentionedPeople: "Persone menzionate",
    removeMention: "Togli la menzione di {{name}}",
    promptNoComments: "- Nessun commento",
  },
};
