import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  users: {
    videoCallCameraMissing: "Caméra non disponible",
    videoCallMicMissing:
      "Micro non disponible. Branchez ou activez un micro pour participer à l’appel ; la caméra est facultative.",
    videoCallCaptureUnsupported:
      "L’accès au micro et à la caméra n’est pas pris en charge dans ce navigateur ou dans cette version de l’application de bureau.",
  },
};
