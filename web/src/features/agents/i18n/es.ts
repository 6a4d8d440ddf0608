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
    tokensPrefix: "Tokens utilizados",
    tokensLine: "Tokens utilizados: {{parts}}",
    tokensTotal: "{{count}} totales",
    tokensInput: "↑ {{count}} entrada",
    tokensOutput: "↓ {{count}} salida",
    tokensCacheRead: "R {{count}} caché",
    tokensCacheWrite: "W {{count}} escritura de caché",
    tokensCost: "coste ~${{amount}}",
    tokensMissing: "Tokens utilizados: no indicados por el modelo",
    agentFallbackName: "Agente",
  },
  kanban: {
    reasoning: "Razonamiento",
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
