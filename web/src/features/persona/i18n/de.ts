import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  tobbin: { chatUnavailable: "Der Chat mit Tobbin ist noch nicht verfügbar." },
};
