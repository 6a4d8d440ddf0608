import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  tobbin: { chatUnavailable: "El chat con Tobbin aún no está disponible." },
};
