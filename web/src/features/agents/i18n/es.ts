import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  errors: {
    agentPromptInactive:
      "El modelo no mostró actividad durante demasiado tiempo. La ejecución se detuvo automáticamente.",
    agentToolInactive: "Una herramienta no respondió durante demasiado tiempo. La ejecución se detuvo automáticamente.",
    agentRetryingAfterInactivity: "Nuevo intento tras inactividad",
    agentRun: "Error durante la ejecución del agente",
    agentNoResult: "El agente no produjo un resultado con este modelo.",
  },
  workspace: {
    loginFailed: "Error al iniciar sesión",
  },
  env: {
    runtimeDesktopOnly: "El entorno local se configura en la aplicación de escritorio Plinthwick Office.",
    nodeSource: {
      custom: "Ruta personalizada",
      bundled: "Node de Plinthwick",
      detected: "Node del ordenador",
      missing: "Node.js no encontrado",
    },
  },
  agentAvatars: {
    spark: "Chispa",
    buddy: "Compañero",
    lamp: "Lámpara",
    coral: "Coral",
    puff: "Nube",
    star: "Estrella",
    owl: "Búho",
    fox: "Zorro",
    cat: "Gato",
    bunny: "Conejo",
    panda: "Panda",
    dragon: "Dragón",
    wizard: "Mago",
    bot: "Robot",
    rocket: "Cohete",
    code: "Código",
    visor: "Visor",
    droid: "Droide",
    nebula: "Nebulosa",
    alien: "Alienígena",
  },
  agentSettings: {
    agentNotFound: "Agente no encontrado",
  },
};
