import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  desktop: {
    guideInstall: "Instalar",
    guideInstallBody: "Instala la CLI del proveedor de IA en el terminal integrado.",
    guideLogin: "Iniciar sesión",
    guideLoginBody: "Conecta la CLI a tu cuenta: el navegador se abre para iniciar sesión.",
    guideModel: "Elige el modelo",
    guideModelBody: "Elige el modelo predeterminado para las ejecuciones de tareas.",
    noDefaultModel: "Ningún modelo predeterminado: elige uno en una CLI lista.",
    agentsReadyCount: "{{ready}} de {{total}} listas",
    agentsUnavailable: "No se pudieron leer las CLI: {{reason}}",
    agentsLoading: "Comprobando las CLI instaladas…",
    agentWatching: "Esperando a que termine…",
    agentLoginDetails: "Detalles del acceso",
    agentDefault: "Predeterminado",
    agentReady: "Lista",
    agentNeedsLogin: "Por conectar",
    agentMissing: "Por instalar",
    agentStepInstall: "Paso 1 · instala la CLI",
    agentStepLogin: "Paso 2 · inicia sesión con tu cuenta",
    geminiLoginHint: "Elige el acceso con Google cuando la CLI lo pida.",
    copilotLoginHint: "Copia el código mostrado y pégalo en la página de GitHub.",
    agentLoginHint: "Completa el acceso en el navegador que se abre.",
    agentLogin: "Iniciar sesión",
    agentInstall: "Instalar",
    agentErrorLog: "Registro de errores",
    agentDocs: "Guía",
    agentReadyHint: "Lista para las ejecuciones de tareas.",
    agentUseAsDefault: "Usar como predeterminado",
    agentPickModel: "Modelo predeterminado de {{name}}",
  },
  workspace: {
    defaultModelLabel: "Modelo predeterminado:",
    cliNoMcp: "Esta CLI no recibe los servidores MCP del proyecto.",
  },
  terminal: {
    title: "Terminal",
    readOnlyHint: "Registro de solo lectura de la operación fallida.",
  },
};
