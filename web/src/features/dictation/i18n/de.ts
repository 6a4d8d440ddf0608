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
    dictationUnsupported: "Diktat nicht verfügbar: Dieser Browser hat keine Spracherkennung.",
    dictationOtherLanguages:
      "Diktat ist in dieser Sprache nicht verfügbar. Auf diesem Computer ist es verfügbar in: {{languages}}.",
    dictationNoEngine: "Diktat nicht verfügbar: Auf diesem Computer ist keine Spracherkennung installiert.",
  },
};
