import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  agentRequest: {
    serverTitle: "Solicitud de {{server}}",
    title: "Confirmar la solicitud del agente",
    description: "La ejecución espera tu respuesta para continuar.",
    unsupported:
      "Esta solicitud necesita una verificación o un formulario aún no compatible. Puedes rechazarla o cancelarla.",
    decline: "Rechazar",
    accept: "Aprobar",
    choose: "Elige una respuesta",
  },
};
