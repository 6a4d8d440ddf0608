import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  users: {
    videoCallCameraMissing: "Camera not available",
    videoCallMicMissing:
      "Microphone not available. Connect or enable a microphone to join the call; the camera is optional.",
    videoCallCaptureUnsupported:
      "Microphone and camera access is not supported in this browser or in this version of the desktop app.",
  },
};
