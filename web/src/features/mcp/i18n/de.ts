import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  mcp: {
    commandMissing: "Gib den Befehl des MCP-Servers an",
    commandTooLong: "Befehl zu lang",
    argumentTooLong: "Argument zu lang",
    operationFailed: "MCP-Vorgang fehlgeschlagen",
    accountUnavailable: "Konto nicht verfügbar",
    nameRequired: "Gib einen Namen ein",
    invalidUrl: "Ungültige MCP-URL",
    invalidCredentialKey: "Ungültiger Name der Zugangsdaten",
    credentialValueRequired: "Gib den Wert der Zugangsdaten ein",
    connected: "Verbunden",
    loggingIn: "Anmeldung läuft",
    loginUpdated: "Anmeldung aktualisiert",
    loginDone: "Anmeldung abgeschlossen",
    catalog: {
      filesystem: "Liest und schreibt Dateien. Füge den erlaubten Ordner als letztes Argument hinzu.",
      fetch: "Lädt Inhalte von öffentlichen URLs.",
      github: "Repositorys, Issues und Pull Requests.",
      braveSearch: "Websuche.",
      vercel: "Projekte, Deployments und Logs.",
      supabase: "Projekte, Datenbank und SQL.",
      firebase: "Projekte, Auth, Firestore und Storage.",
      playwright: "Automatisiert den Browser mit barrierefreien Snapshots.",
      agentDesktop:
        "Automatisiert Desktop-Apps über die Bedienungshilfen. Der Befehl agent-desktop muss installiert sein.",
      maestro: "Oberflächentests auf iOS und Android. Der Befehl maestro muss installiert sein.",
    },
  },
  workspace: {
    mcpActionPrompt:
      "Führe die verlangte Aktion für diese Aufgabe mit den MCP-Tools des Servers „{{server}}“ ({{slug}}) aus.",
    mcpActionVerification:
      "Prüfe den aktuellen Zustand der Projektressource, bevor du die Aktion ausführst, und melde das Ergebnis. Behalte die vorgesehenen MCP-Berechtigungen und Freigaben bei.",
  },
};
