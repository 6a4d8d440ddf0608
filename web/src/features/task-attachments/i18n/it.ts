// Texts of the task attachments.
export const it = {
  tasks: {
    uploadFile: "Carica file",
    loadingAttachments: "Caricamento allegati…",
    noAttachments: "Nessun allegato",
    previewUnavailable: "Anteprima non disponibile",
    downloadNamed: "Scarica {{name}}",
    deleteNamed: "Elimina {{name}}",
    replaceNamed: "Sostituisci {{name}}",
    attachmentsError: "Errore durante il caricamento allegati",
    uploadError: "Errore durante il caricamento allegati",
    deleteAttachmentError: "Impossibile eliminare l’allegato",
  },
};
