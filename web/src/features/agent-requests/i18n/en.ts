import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  agentRequest: {
    serverTitle: "Request from {{server}}",
    title: "Confirm the agent's request",
    description: "The run is waiting for your answer to continue.",
    unsupported: "This request needs a kind of check or form that is not supported yet. You can decline or cancel it.",
    decline: "Decline",
    accept: "Approve",
    choose: "Choose an answer",
  },
};
