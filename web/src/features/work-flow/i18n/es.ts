import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  workFlow: {
    kind: { task: "Tarea", message: "Mensaje", request: "Solicitud", approval: "Por aprobar", complete: "Completado" },
    tobbin: "Tobbin",
    project: "Proyecto",
    card: "{{kind}} para {{name}}",
  },
};
