// Texts of the capture failures of calls.
export const it = {
  users: {
    videoCallCameraMissing: "Videocamera non disponibile",
    videoCallMicMissing:
      "Microfono non disponibile. Collega o abilita un microfono per partecipare alla chiamata; la videocamera è facoltativa.",
    videoCallCaptureUnsupported:
      "L’accesso a microfono e videocamera non è supportato in questo browser o nella versione dell’app desktop in uso.",
  },
};
