import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  tobbin: {
    ask: "Ask Tobbin",
    colleague: "Your office colleague",
    closePanel: "Close Tobbin",
    backgroundReply: "An answer under way goes on in the background",
    emptyHistory: "Ask me anything about the office's work.",
    thinking: "Tobbin is preparing the answer…",
    askPlaceholder: "Write a question to Tobbin",
    stopReply: "Stop the answer",
    sendQuestion: "Send the question",
    desktopChatRequired: "The chat with Tobbin is available in the desktop application.",
    noModel: "No default model on this computer: choose one in the agent settings.",
    emptyAnswer: "Tobbin gave no answer.",
    chatUnavailable: "The chat with Tobbin is not available yet.",
    talk: "Talk to Tobbin",
    unread: "Updates to read",
    desktopHint: "Drag me, throw me or double-click to talk",
    petThanks: "Thank you, that's lovely!",
  },
  workspace: { working: "Working", workingOn: "Working on {{project}}", waitingTask: "Waiting for a task" },
};
