export const es = {
  tasks: {
    attachments: "Adjuntos",
    history: "Historial",
    collaboration: "Colaboración",
    collaborationHint: "Comentarios, adjuntos e historial de cambios",
    writeCommentPlaceholder: "Escribe un comentario o adjunta una foto… Usa @ para mencionar",
    attachPhoto: "Adjuntar foto al comentario",
    comment: "Comentar",
    maxPhotos: "Puedes adjuntar como máximo {{count}} fotos por comentario.",
    edited: "(editado)",
    deleteComment: "Eliminar comentario",
    editComment: "Editar comentario",
    loadOlder: "Cargar anteriores",
    collaborationError: "Error durante la colaboración",
    activityError: "Error de actividad",
    promptNoComments: "- Sin comentarios",
  },
};
