// Texts of dictation.
export const es = {
  auth: {
    dictationStart: "Iniciar dictado",
    dictationStop: "Detener dictado",
    dictationListening: "Escuchando…",
    dictationStartFailed: "No se pudo iniciar el dictado.",
    dictationDenied: "Permiso de micrófono denegado.",
    dictationNoMic: "No hay micrófono disponible.",
    dictationFailed: "El dictado falló.",
  },
};
