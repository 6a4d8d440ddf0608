// Texts of dictation.
export const fr = {
  auth: {
    dictationStart: "Démarrer la dictée",
    dictationStop: "Arrêter la dictée",
    dictationListening: "À l’écoute…",
    dictationStartFailed: "Impossible de démarrer la dictée.",
    dictationDenied: "Accès au micro refusé.",
    dictationNoMic: "Aucun micro disponible.",
    dictationFailed: "La dictée a échoué.",
    dictationUnsupported: "Dictée indisponible : ce navigateur n’a pas de reconnaissance vocale.",
    dictationOtherLanguages:
      "La dictée n’est pas disponible dans cette langue. Sur cet ordinateur, elle est disponible en : {{languages}}.",
    dictationNoEngine: "Dictée indisponible : aucun moteur de reconnaissance vocale n’est installé sur cet ordinateur.",
  },
};
