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
    dictationUnsupported: "Dictado no disponible: este navegador no tiene reconocimiento de voz.",
    dictationOtherLanguages:
      "El dictado no está disponible en este idioma. En este equipo está disponible en: {{languages}}.",
    dictationNoEngine: "Dictado no disponible: no hay un motor de reconocimiento de voz instalado en este equipo.",
  },
};
