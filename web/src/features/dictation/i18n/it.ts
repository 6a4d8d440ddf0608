// Texts of dictation.
export const it = {
  auth: {
    dictationStart: "Avvia dettatura",
    dictationStop: "Ferma dettatura",
    dictationListening: "In ascolto…",
    dictationStartFailed: "Impossibile avviare la dettatura.",
    dictationDenied: "Permesso microfono negato.",
    dictationNoMic: "Nessun microfono disponibile.",
    dictationFailed: "Dettatura non riuscita.",
    dictationUnsupported: "Dettatura non disponibile: questo browser non riconosce la voce.",
    dictationOtherLanguages:
      "Dettatura non disponibile in questa lingua. Su questo computer è disponibile in: {{languages}}.",
    dictationNoEngine:
      "Dettatura non disponibile: su questo computer non è installato un motore di riconoscimento vocale.",
  },
};
