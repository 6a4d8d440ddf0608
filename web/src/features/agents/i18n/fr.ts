import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  errors: {
    agentPromptInactive: "Le modèle est resté inactif trop longtemps. L’exécution a été arrêtée automatiquement.",
    agentToolInactive: "Un outil n’a pas répondu pendant trop longtemps. L’exécution a été arrêtée automatiquement.",
    agentRetryingAfterInactivity: "Nouvelle tentative après inactivité",
    agentRun: "Erreur pendant l’exécution de l’agent",
    agentNoResult: "L’agent n’a produit aucun résultat avec ce modèle.",
  },
  workspace: {
    loginFailed: "Échec de la connexion",
    tokensPrefix: "Tokens utilisés",
    tokensLine: "Tokens utilisés : {{parts}}",
    tokensTotal: "{{count}} au total",
    tokensInput: "↑ {{count}} entrée",
    tokensOutput: "↓ {{count}} sortie",
    tokensCacheRead: "R {{count}} cache",
    tokensCacheWrite: "W {{count}} écriture cache",
    tokensCost: "coût ~${{amount}}",
    tokensMissing: "Tokens utilisés : non indiqués par le modèle",
    agentFallbackName: "Agent",
  },
  kanban: {
    reasoning: "Raisonnement",
  },
  env: {
    runtimeDesktopOnly: "L’environnement local se configure dans l’application de bureau Plinthwick Office.",
    nodeSource: {
      custom: "Chemin personnalisé",
      bundled: "Node de Plinthwick",
      detected: "Node de l’ordinateur",
      missing: "Node.js introuvable",
    },
  },
  agentAvatars: {
    spark: "Étincelle",
    buddy: "Compagnon",
    lamp: "Lampe",
    coral: "Corail",
    puff: "Nuage",
    star: "Étoile",
    owl: "Hibou",
    fox: "Renard",
    cat: "Chat",
    bunny: "Lapin",
    panda: "Panda",
    dragon: "Dragon",
    wizard: "Magicien",
    bot: "Robot",
    rocket: "Fusée",
    code: "Code",
    visor: "Visière",
    droid: "Droïde",
    nebula: "Nébuleuse",
    alien: "Extraterrestre",
  },
  agentSettings: {
    agentNotFound: "Agent introuvable",
  },
};
