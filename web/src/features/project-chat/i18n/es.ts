export const es = {
  projects: {
    chatTitle: "Chat del proyecto",
    chatMembers: 'Conversación entre los miembros de "{{name}}"',
    chatClose: "Cerrar chat",
    chatEmptyBody: "Escribe el primer mensaje para empezar la conversación con el equipo.",
    chatNoPermission: "No tienes permiso para escribir en el chat de este proyecto.",
    chatPlaceholder: "Escribe un mensaje… Usa @ para mencionar",
    chatHint: "Enviar con Intro · Nueva línea con Mayús+Intro",
    messageSendError: "Error al enviar el mensaje",
    chatMessageUpdated: "Mensaje actualizado",
    chatEditError: "Error al modificar el mensaje",
    chatMessageDeleted: "Mensaje eliminado",
    chatDeleteError: "Error al eliminar el mensaje",
    chatMissingScope: "Falta el proyecto o el usuario",
    chatMessageNotFound: "Mensaje no encontrado",
    chatSend: "Enviar",
    chatEdit: "Editar",
    chatDelete: "Eliminar",
    chatComposerLabel: "Mensaje",
    chatEditLabel: "Editar mensaje",
  },
  dashboard: {
    noMessages: "Ningún mensaje",
  },
  common: {
    edited: "editado",
  },
};
