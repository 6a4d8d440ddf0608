// Texts of dictation.
export const en = {
  auth: {
    dictationStart: "Start dictation",
    dictationStop: "Stop dictation",
    dictationListening: "Listening…",
    dictationStartFailed: "Could not start dictation.",
    dictationDenied: "Microphone permission denied.",
    dictationNoMic: "No microphone available.",
    dictationFailed: "Dictation failed.",
    dictationUnsupported: "Dictation unavailable: this browser has no speech recognition.",
    dictationOtherLanguages:
      "Dictation is not available in this language. On this computer it is available in: {{languages}}.",
    dictationNoEngine: "Dictation unavailable: no speech recognition engine is installed on this computer.",
  },
};
