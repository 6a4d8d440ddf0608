import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  terminal: {
    openFailed: "Impossible d’ouvrir le terminal.",
    exited: "Le shell a été fermé.",
    restart: "Rouvrir le terminal",
    desktopOnly: "Le terminal est disponible dans l’application de bureau Plinthwick Office.",
  },
};
