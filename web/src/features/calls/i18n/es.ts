import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  users: {
    videoCallCameraMissing: "Cámara no disponible",
    videoCallMicMissing:
      "Micrófono no disponible. Conecta o activa un micrófono para unirte a la llamada; la cámara es opcional.",
    videoCallCaptureUnsupported:
      "El acceso al micrófono y a la cámara no es compatible con este navegador ni con esta versión de la app de escritorio.",
  },
};
