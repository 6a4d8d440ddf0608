import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  desktop: {
    guideInstall: "Installieren",
    guideInstallBody: "Installiere die CLI des KI-Anbieters im eingebauten Terminal.",
    guideLogin: "Anmelden",
    guideLoginBody: "Verbinde die CLI mit deinem Konto: Der Browser öffnet sich zur Anmeldung.",
    guideModel: "Modell wählen",
    guideModelBody: "Wähle das Standardmodell für Aufgabenläufe.",
    noDefaultModel: "Kein Standardmodell: Wähle eines bei einer bereiten CLI.",
    agentsReadyCount: "{{ready}} von {{total}} bereit",
    agentsUnavailable: "Die CLIs konnten nicht gelesen werden: {{reason}}",
    agentsLoading: "Installierte CLIs werden geprüft…",
    agentWatching: "Warte auf das Ende…",
    agentLoginDetails: "Anmeldedetails",
    agentDefault: "Standard",
    agentReady: "Bereit",
    agentNeedsLogin: "Zu verbinden",
    agentMissing: "Zu installieren",
    agentStepInstall: "Schritt 1 · CLI installieren",
    agentStepLogin: "Schritt 2 · mit deinem Konto anmelden",
    geminiLoginHint: "Wähle die Google-Anmeldung, wenn die CLI fragt.",
    copilotLoginHint: "Kopiere den angezeigten Code und füge ihn auf der GitHub-Seite ein.",
    agentLoginHint: "Schließe die Anmeldung im sich öffnenden Browser ab.",
    agentLogin: "Anmelden",
    agentInstall: "Installieren",
    agentErrorLog: "Fehlerprotokoll",
    agentDocs: "Anleitung",
    agentReadyHint: "Bereit für Aufgabenläufe.",
    agentUseAsDefault: "Als Standard verwenden",
    agentPickModel: "Standardmodell von {{name}}",
  },
  workspace: {
    defaultModelLabel: "Standardmodell:",
    cliNoMcp: "Diese CLI erhält die MCP-Server des Projekts nicht.",
  },
  terminal: {
    title: "Terminal",
    readOnlyHint: "Schreibgeschütztes Protokoll des fehlgeschlagenen Vorgangs.",
  },
};
