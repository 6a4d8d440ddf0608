import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  autonomy: {
    preparationChanged: "Requirements or rules changed during preparation: checklist not applied.",
    preparationFailed: "Preparation not completed.",
    mcpCliRequired: "Set up a CLI with MCP support and finish signing in under Plinthwick Office › Providers.",
    modelUnavailable: "The selected model is not available in the local CLI.",
    localCliRequired: "Open Plinthwick on your computer to use the local CLI.",
    invalidAnswer: "The agent's answer is not valid JSON.",
    unavailable: "Autonomous actions are not available.",
    noErrorDetails: "Error without details.",
    phaseNotCompleted: " not completed.",
    errorPrefix: "Error: ",
    workerNotAvailable: "Autonomous work not available yet: {{name}}",
    planLeaseLost: "The plan's claim was lost.",
    preparationLeaseLost: "The preparation's claim was lost.",
    taskLeaseLost: "The task's claim was lost.",
    reviewLeaseLost: "The review's claim was lost.",
    learningLeaseLost: "The memory's claim was lost.",
    officeJobLost: "The job is no longer active.",
  },
};
