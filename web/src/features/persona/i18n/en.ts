import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  tobbin: { chatUnavailable: "The chat with Tobbin is not available yet." },
};
