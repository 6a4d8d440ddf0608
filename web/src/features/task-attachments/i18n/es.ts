export const es = {
  tasks: {
    uploadFile: "Subir archivo",
    loadingAttachments: "Cargando adjuntos…",
    noAttachments: "Sin adjuntos",
    previewUnavailable: "Vista previa no disponible",
    downloadNamed: "Descargar {{name}}",
    deleteNamed: "Eliminar {{name}}",
    replaceNamed: "Reemplazar {{name}}",
    attachmentsError: "Error al cargar los adjuntos",
    uploadError: "Error al subir los adjuntos",
    deleteAttachmentError: "No se pudo eliminar el adjunto",
  },
};
