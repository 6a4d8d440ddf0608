export const de = {
  tasks: {
    uploadFile: "Datei hochladen",
    loadingAttachments: "Anhänge werden geladen…",
    noAttachments: "Keine Anhänge",
    previewUnavailable: "Vorschau nicht verfügbar",
    downloadNamed: "{{name}} herunterladen",
    deleteNamed: "{{name}} löschen",
    replaceNamed: "{{name}} ersetzen",
    attachmentsError: "Fehler beim Laden der Anhänge",
    uploadError: "Fehler beim Hochladen der Anhänge",
    deleteAttachmentError: "Der Anhang konnte nicht gelöscht werden",
  },
};
