import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  mcp: {
    commandMissing: "Indica el comando del servidor MCP",
    commandTooLong: "Comando demasiado largo",
    argumentTooLong: "Argumento demasiado largo",
    operationFailed: "La operación MCP no se completó",
    accountUnavailable: "Cuenta no disponible",
    nameRequired: "Indica un nombre",
    invalidUrl: "URL MCP no válida",
    invalidCredentialKey: "Nombre de credencial no válido",
    credentialValueRequired: "Indica el valor de la credencial",
    connected: "Conectado",
    loggingIn: "Iniciando sesión",
    loginUpdated: "Acceso actualizado",
    loginDone: "Acceso completado",
    catalog: {
      filesystem: "Lee y escribe archivos. Añade la carpeta permitida como último argumento.",
      fetch: "Descarga contenido de URL públicas.",
      github: "Repositorios, issues y pull requests.",
      braveSearch: "Búsqueda en la web.",
      vercel: "Proyectos, despliegues y registros.",
      supabase: "Proyectos, base de datos y SQL.",
      firebase: "Proyectos, Auth, Firestore y Storage.",
      playwright: "Automatiza el navegador con instantáneas accesibles.",
      agentDesktop:
        "Automatiza las apps de escritorio mediante la accesibilidad. Requiere el comando agent-desktop instalado.",
      maestro: "Pruebas de interfaz en iOS y Android. Requiere el comando maestro instalado.",
    },
  },
  workspace: {
    mcpActionPrompt:
      "Ejecuta la acción pedida para esta tarea con las herramientas MCP del servidor “{{server}}” ({{slug}}).",
    mcpActionVerification:
      "Comprueba el estado actual del recurso del proyecto antes de ejecutar la acción e indica el resultado. Mantén los permisos y aprobaciones MCP previstos.",
  },
};
