import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  terminal: {
    openFailed: "The terminal could not be opened.",
    exited: "The shell has closed.",
    restart: "Reopen terminal",
    desktopOnly: "The terminal is available in the Plinthwick Office desktop app.",
  },
};
