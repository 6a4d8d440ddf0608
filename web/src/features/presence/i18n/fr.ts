import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  presence: {
    online: "En ligne",
    offline: "Hors ligne",
    unavailable: "Indisponible",
    dnd: "Ne pas déranger",
    brb: "Je reviens",
    meeting: "En réunion",
  },
};
