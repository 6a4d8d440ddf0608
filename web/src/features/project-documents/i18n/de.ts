// Texts of project documents: their file format, folder and store.
export const de = {
  projectDocuments: {
    kindRefused: "Dokument nicht zulässig.",
    pathRefused: "Dokumentpfad nicht zulässig.",
    frontmatterMissing: "Das Dokument braucht das JSON-Frontmatter des Formats project-document-v1.",
    frontmatterUnterminated: "Das Frontmatter des Dokuments ist nicht abgeschlossen.",
    frontmatterInvalid: "Das Frontmatter des Dokuments ist kein gültiges JSON.",
    headerInvalid: "Ungültiger Dokumentkopf ({{fields}}).",
    blockOpeningInvalid: "Ungültiger Anfang eines Markdown-Blocks.",
    blockUnterminated: "Markdown-Block nicht abgeschlossen: {{path}}.",
    blockDuplicate: "Doppelter Markdown-Block: {{path}}.",
    blockClosedUnopened: "Ein Markdown-Block wird geschlossen, ohne geöffnet zu sein.",
    blockDelimiters: "Ungültige Begrenzer des Blocks {{path}}.",
    referenceInvalid: "Ungültiger Markdown-Verweis: {{path}}.",
    blocksUnlinked: "Das Dokument enthält Markdown-Blöcke, die nicht mit der Struktur verbunden sind.",
    markdownInvalid: "Ungültiges Markdown-Dokument.",
    unsafeText:
      "Ein Text des Dokuments enthält einen Blockbegrenzer, einen Codeblock oder einen nicht geschlossenen Kommentar: korrigiere ihn vor dem Speichern.",
    sourceIdInvalid: "Ungültige Kennung der Quelle.",
  },
};
