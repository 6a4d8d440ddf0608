export const de = {
  tasks: {
    attachments: "Anhänge",
    history: "Verlauf",
    collaboration: "Zusammenarbeit",
    collaborationHint: "Kommentare, Anhänge und Änderungsverlauf",
    writeCommentPlaceholder: "Schreibe einen Kommentar oder hänge ein Foto an… Mit @ erwähnen",
    attachPhoto: "Foto an den Kommentar anhängen",
    comment: "Kommentieren",
    maxPhotos: "Du kannst höchstens {{count}} Fotos pro Kommentar anhängen.",
    edited: "(bearbeitet)",
    deleteComment: "Kommentar löschen",
    editComment: "Kommentar bearbeiten",
    loadOlder: "Frühere laden",
    collaborationError: "Fehler bei der Zusammenarbeit",
    activityError: "Fehler im Verlauf",
    promptNoComments: "- Keine Kommentare",
  },
};
