import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  terminal: {
    openFailed: "Das Terminal konnte nicht geöffnet werden.",
    exited: "Die Shell wurde beendet.",
    restart: "Terminal erneut öffnen",
    desktopOnly: "Das Terminal ist in der Desktop-App Plinthwick Office verfügbar.",
  },
};
