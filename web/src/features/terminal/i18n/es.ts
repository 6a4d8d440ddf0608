import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  terminal: {
    openFailed: "No se pudo abrir el terminal.",
    exited: "La shell se ha cerrado.",
    restart: "Reabrir terminal",
    desktopOnly: "El terminal está disponible en la app de escritorio Plinthwick Office.",
  },
};
