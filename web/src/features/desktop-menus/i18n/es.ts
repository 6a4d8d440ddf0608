import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  dashboard: { newProject: "Nuevo proyecto" },
  desktop: {
    menuSearchProject: "Buscar proyecto",
    menuReload: "Recargar",
    menuCodeSettings: "Ajustes de Plinthwick Office...",
    menuAbout: "Acerca de Plinthwick Office",
    menuHide: "Ocultar Plinthwick Office",
    menuQuitApp: "Salir de Plinthwick Office",
    menuGo: "Ir",
    menuAccount: "Cuenta",
    menuBackup: "Copia de seguridad de proyectos",
    menuLogoutAccount: "Cerrar sesión de la cuenta",
    menuWebsite: "Sitio de Plinthwick",
    menuDesktopApp: "App de escritorio Plinthwick Office",
    trayOpen: "Abrir Plinthwick Office",
    trayTobbin: "Hablar con Tobbin",
    trayEmpty: "Ningún proyecto en curso",
    trayMore: "+ {count} más",
    trayQuit: "Salir",
    trayTooltipBusy: "Plinthwick Office — ejecución en curso",
    contextUndo: "Deshacer",
    contextRedo: "Rehacer",
    contextCut: "Cortar",
    contextPaste: "Pegar",
    contextSelectAll: "Seleccionar todo",
  },
  nav: { accountSettings: "Ajustes de la cuenta" },
  account: { skills: "Skills", agents: "Agentes", tags: "Etiquetas", mcp: "Servidores MCP" },
  tobbin: { open: "Abrir Tobbin", close: "Ocultar Tobbin", openFailed: "No se pudo abrir Tobbin: {{message}}" },
};
