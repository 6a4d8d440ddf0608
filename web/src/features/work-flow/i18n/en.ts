import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  workFlow: {
    kind: { task: "Task", message: "Message", request: "Request", approval: "To approve", complete: "Done" },
    tobbin: "Tobbin",
    project: "Project",
    card: "{{kind}} for {{name}}",
  },
};
