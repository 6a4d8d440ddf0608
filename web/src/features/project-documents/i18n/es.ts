// Texts of project documents: their file format, folder and store.
export const es = {
  projectDocuments: {
    kindRefused: "Documento no permitido.",
    pathRefused: "Ruta de documento no permitida.",
    frontmatterMissing: "El documento necesita el frontmatter JSON del formato project-document-v1.",
    frontmatterUnterminated: "El frontmatter del documento no está terminado.",
    frontmatterInvalid: "El frontmatter del documento no es un JSON válido.",
    headerInvalid: "Encabezado del documento no válido ({{fields}}).",
    blockOpeningInvalid: "Apertura de un bloque Markdown no válida.",
    blockUnterminated: "Bloque Markdown no terminado: {{path}}.",
    blockDuplicate: "Bloque Markdown duplicado: {{path}}.",
    blockClosedUnopened: "Cierre de un bloque Markdown sin apertura.",
    blockDelimiters: "Delimitadores del bloque {{path}} no válidos.",
    referenceInvalid: "Referencia Markdown no válida: {{path}}.",
    blocksUnlinked: "El documento contiene bloques Markdown no vinculados a la estructura.",
    markdownInvalid: "Documento Markdown no válido.",
    unsafeText:
      "Un texto del documento contiene un delimitador de bloque, un bloque de código o un comentario sin cerrar: corrígelo antes de guardar.",
    sourceIdInvalid: "Identificador de la fuente no válido.",
  },
};
