import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  tobbin: { chatUnavailable: "Le chat avec Tobbin n’est pas encore disponible." },
};
