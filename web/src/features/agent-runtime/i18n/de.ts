import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  workspace: {
    askAlreadyRunning: "{{name}}: Eine Ask-Frage läuft bereits.",
    taskAlreadyRunning: "{{name}}: Diese Aufgabe läuft bereits.",
    agentAlreadyWorking: "{{name}}: Der Agent dieses Projekts arbeitet bereits.",
    agentErrorOn: "Agentenfehler bei {{name}}",
    workFinished: "{{project}}: Die Arbeit an „{{task}}“ ist abgeschlossen.",
    resumedRunNeedsCheck:
      "{{project}}: Der Lauf von „{{task}}“ endete, während die App geschlossen war, und seine Arbeit wurde nicht erfasst. Prüfe ihn vor der Freigabe.",
  },
};
