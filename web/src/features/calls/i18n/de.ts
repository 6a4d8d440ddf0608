import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  users: {
    videoCallCameraMissing: "Kamera nicht verfügbar",
    videoCallMicMissing:
      "Mikrofon nicht verfügbar. Schließe ein Mikrofon an oder aktiviere es, um am Anruf teilzunehmen; die Kamera ist optional.",
    videoCallCaptureUnsupported:
      "Der Zugriff auf Mikrofon und Kamera wird in diesem Browser oder in dieser Version der Desktop-App nicht unterstützt.",
  },
};
