// Texts of project documents: their file format, folder and store.
export const en = {
  projectDocuments: {
    kindRefused: "Document not allowed.",
    pathRefused: "Document path not allowed.",
    frontmatterMissing: "The document needs the JSON frontmatter of the project-document-v1 format.",
    frontmatterUnterminated: "The document's frontmatter is not terminated.",
    frontmatterInvalid: "The document's frontmatter is not valid JSON.",
    headerInvalid: "Invalid document header ({{fields}}).",
    blockOpeningInvalid: "Invalid opening of a Markdown block.",
    blockUnterminated: "Markdown block not terminated: {{path}}.",
    blockDuplicate: "Duplicate Markdown block: {{path}}.",
    blockClosedUnopened: "A Markdown block is closed without being opened.",
    blockDelimiters: "Invalid delimiters of block {{path}}.",
    referenceInvalid: "Invalid Markdown reference: {{path}}.",
    blocksUnlinked: "The document holds Markdown blocks not linked to its structure.",
    markdownInvalid: "Invalid Markdown document.",
    unsafeText:
      "A text of the document holds a block delimiter, a code block or a comment that is not closed: correct it before saving.",
    sourceIdInvalid: "Invalid source identifier.",
  },
};
