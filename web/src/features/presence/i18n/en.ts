import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  presence: {
    online: "Online",
    offline: "Offline",
    unavailable: "Unavailable",
    dnd: "Do not disturb",
    brb: "Be right back",
    meeting: "In a meeting",
  },
};
