import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  presence: {
    online: "En línea",
    offline: "Desconectado",
    unavailable: "No disponible",
    dnd: "No molestar",
    brb: "Vuelvo enseguida",
    meeting: "En una reunión",
  },
};
