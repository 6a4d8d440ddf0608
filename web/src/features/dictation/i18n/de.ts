// Texts of dictation.
export const de = {
  auth: {
    dictationStart: "Diktat starten",
    dictationStop: "Diktat beenden",
    dictationListening: "Hört zu…",
    dictationStartFailed: "Diktat konnte nicht gestartet werden.",
    dictationDenied: "Mikrofonzugriff verweigert.",
    dictationNoMic: "Kein Mikrofon verfügbar.",
    dictationFailed: "Diktat fehlgeschlagen.",
  },
};
