import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  presence: {
    online: "Online",
    offline: "Offline",
    unavailable: "Nicht verfügbar",
    dnd: "Nicht stören",
    brb: "Gleich zurück",
    meeting: "In einer Besprechung",
  },
};
