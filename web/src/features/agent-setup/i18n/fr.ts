import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  desktop: {
    guideInstall: "Installer",
    guideInstallBody: "Installe la CLI du fournisseur d’IA dans le terminal intégré.",
    guideLogin: "Se connecter",
    guideLoginBody: "Connecte la CLI à ton compte : le navigateur s’ouvre pour la connexion.",
    guideModel: "Choisis le modèle",
    guideModelBody: "Choisis le modèle par défaut pour les exécutions des tâches.",
    noDefaultModel: "Aucun modèle par défaut : choisis-en un sur une CLI prête.",
    agentsReadyCount: "{{ready}} sur {{total}} prêtes",
    agentsUnavailable: "Impossible de lire les CLI : {{reason}}",
    agentsLoading: "Vérification des CLI installées…",
    agentWatching: "En attente de la fin…",
    agentLoginDetails: "Détails de connexion",
    agentDefault: "Par défaut",
    agentReady: "Prête",
    agentNeedsLogin: "À connecter",
    agentMissing: "À installer",
    agentStepInstall: "Étape 1 · installe la CLI",
    agentStepLogin: "Étape 2 · connecte-toi avec ton compte",
    geminiLoginHint: "Choisis la connexion Google quand la CLI le demande.",
    copilotLoginHint: "Copie le code affiché et colle-le sur la page GitHub.",
    agentLoginHint: "Termine la connexion dans le navigateur qui s’ouvre.",
    agentLogin: "Se connecter",
    agentInstall: "Installer",
    agentErrorLog: "Journal d’erreur",
    agentDocs: "Guide",
    agentReadyHint: "Prête pour les exécutions des tâches.",
    agentUseAsDefault: "Utiliser par défaut",
    agentPickModel: "Modèle par défaut de {{name}}",
  },
  workspace: {
    defaultModelLabel: "Modèle par défaut :",
    cliNoMcp: "Cette CLI ne reçoit pas les serveurs MCP du projet.",
  },
  terminal: {
    title: "Terminal",
    readOnlyHint: "Journal en lecture seule de l’opération échouée.",
  },
};
