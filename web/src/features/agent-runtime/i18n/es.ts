import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  workspace: {
    askAlreadyRunning: "{{name}}: ya hay una pregunta Ask en curso.",
    taskAlreadyRunning: "{{name}}: esta tarea ya se está ejecutando.",
    agentAlreadyWorking: "{{name}}: el agente de este proyecto ya está trabajando.",
    agentErrorOn: "Error del agente en {{name}}",
    workFinished: "{{project}}: el trabajo en “{{task}}” ha terminado.",
    resumedRunNeedsCheck:
      "{{project}}: la ejecución de “{{task}}” terminó mientras la app estaba cerrada y su trabajo no se registró. Revísala antes de aprobarla.",
  },
};
