import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  desktop: {
    recheck: "Check again",
    envCheckSlow: "The environment check is too slow.",
    envCheckFailed: "Could not check the environment",
    gitNotInstalled: "Git is not installed.",
    gitInstallHint: "Install Git to use task branches and worktrees.",
    chooseNode: "Choose which Node.js to use.",
  },
};
