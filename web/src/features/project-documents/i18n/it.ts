// Texts of project documents: their file format, folder and store.
export const it = {
  projectDocuments: {
    kindRefused: "Documento non consentito.",
    pathRefused: "Percorso documentale non consentito.",
    frontmatterMissing: "Il documento richiede il frontmatter JSON del formato project-document-v1.",
    frontmatterUnterminated: "Frontmatter del documento non terminato.",
    frontmatterInvalid: "Il frontmatter del documento non è un JSON valido.",
    headerInvalid: "Intestazione del documento non valida ({{fields}}).",
    blockOpeningInvalid: "Apertura di un blocco Markdown non valida.",
    blockUnterminated: "Blocco Markdown non terminato: {{path}}.",
    blockDuplicate: "Blocco Markdown duplicato: {{path}}.",
    blockClosedUnopened: "Chiusura di un blocco Markdown senza apertura.",
    blockDelimiters: "Delimitatori del blocco {{path}} non validi.",
    referenceInvalid: "Riferimento Markdown non valido: {{path}}.",
    blocksUnlinked: "Il documento contiene blocchi Markdown non collegati alla struttura.",
    markdownInvalid: "Documento Markdown non valido.",
    unsafeText:
      "Un testo del documento contiene un delimitatore di blocco, un blocco di codice o un commento non chiuso: correggilo prima di salvare.",
    sourceIdInvalid: "Identificativo della fonte non valido.",
  },
};
