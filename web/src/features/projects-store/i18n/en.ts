// Texts of the projects store.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  projects: {
    notAuthenticated: "User not signed in",
    emptyAnswer: "Empty answer from the server",
  },
  errors: {
    noActiveAccount: "No active account",
  },
};
