import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  workspace: {
    askAlreadyRunning: "{{name}}: an Ask question is already running.",
    taskAlreadyRunning: "{{name}}: this task is already running.",
    agentAlreadyWorking: "{{name}}: this project's agent is already working.",
    agentErrorOn: "Agent error on {{name}}",
    workFinished: "{{project}}: the work on “{{task}}” is finished.",
    resumedRunNeedsCheck:
      "{{project}}: the run of “{{task}}” ended while the app was closed and its work was not recorded. Check it before approving it.",
  },
};
