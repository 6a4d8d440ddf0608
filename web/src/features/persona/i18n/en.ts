import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  tobbin: {
    chatUnavailable: "The chat with Tobbin is not available yet.",
    talk: "Talk to Tobbin",
    unread: "Updates to read",
    desktopHint: "Drag me, throw me or double-click to talk",
    petThanks: "Thank you, that's lovely!",
  },
  workspace: { working: "Working", workingOn: "Working on {{project}}", waitingTask: "Waiting for a task" },
};
