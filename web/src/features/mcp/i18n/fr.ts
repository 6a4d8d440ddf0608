import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  mcp: {
    commandMissing: "Indiquez la commande du serveur MCP",
    commandTooLong: "Commande trop longue",
    argumentTooLong: "Argument trop long",
    operationFailed: "Opération MCP échouée",
    accountUnavailable: "Compte non disponible",
    nameRequired: "Indiquez un nom",
    invalidUrl: "URL MCP non valide",
    invalidCredentialKey: "Nom d’identifiant non valide",
    credentialValueRequired: "Indiquez la valeur de l’identifiant",
    connected: "Connecté",
    loggingIn: "Connexion en cours",
    loginUpdated: "Connexion mise à jour",
    loginDone: "Connexion terminée",
    catalog: {
      filesystem: "Lit et écrit des fichiers. Ajoutez le dossier autorisé comme dernier argument.",
      fetch: "Télécharge du contenu depuis des URL publiques.",
      github: "Dépôts, issues et pull requests.",
      braveSearch: "Recherche sur le web.",
      vercel: "Projets, déploiements et journaux.",
      supabase: "Projets, base de données et SQL.",
      firebase: "Projets, Auth, Firestore et Storage.",
      playwright: "Automatise le navigateur avec des instantanés accessibles.",
      agentDesktop:
        "Automatise les applications de bureau par l’accessibilité. La commande agent-desktop doit être installée.",
      maestro: "Tests d’interface sur iOS et Android. La commande maestro doit être installée.",
    },
  },
  workspace: {
    mcpActionPrompt:
      "Exécute l’action demandée pour cette tâche avec les outils MCP du serveur « {{server}} » ({{slug}}).",
    mcpActionVerification:
      "Vérifie l’état actuel de la ressource du projet avant d’exécuter l’action et indique le résultat. Conserve les autorisations et approbations MCP prévues.",
  },
};
