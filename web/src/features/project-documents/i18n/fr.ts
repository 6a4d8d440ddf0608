// Texts of project documents: their file format, folder and store.
export const fr = {
  projectDocuments: {
    kindRefused: "Document non autorisé.",
    pathRefused: "Chemin de document non autorisé.",
    frontmatterMissing: "Le document nécessite le frontmatter JSON du format project-document-v1.",
    frontmatterUnterminated: "Le frontmatter du document n’est pas terminé.",
    frontmatterInvalid: "Le frontmatter du document n’est pas un JSON valide.",
    headerInvalid: "En-tête du document non valide ({{fields}}).",
    blockOpeningInvalid: "Ouverture d’un bloc Markdown non valide.",
    blockUnterminated: "Bloc Markdown non terminé : {{path}}.",
    blockDuplicate: "Bloc Markdown en double : {{path}}.",
    blockClosedUnopened: "Fermeture d’un bloc Markdown sans ouverture.",
    blockDelimiters: "Délimiteurs du bloc {{path}} non valides.",
    referenceInvalid: "Référence Markdown non valide : {{path}}.",
    blocksUnlinked: "Le document contient des blocs Markdown non reliés à la structure.",
    markdownInvalid: "Document Markdown non valide.",
    unsafeText:
      "Un texte du document contient un délimiteur de bloc, un bloc de code ou un commentaire non fermé : corrigez-le avant d’enregistrer.",
    sourceIdInvalid: "Identifiant de la source non valide.",
  },
};
