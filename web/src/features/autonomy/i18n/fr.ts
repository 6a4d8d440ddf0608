import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  autonomy: {
    preparationChanged: "Exigences ou règles modifiées pendant la préparation : checklist non appliquée.",
    preparationFailed: "Préparation non terminée.",
    mcpCliRequired: "Configure une CLI compatible MCP et termine la connexion dans Plinthwick Office › Fournisseurs.",
    modelUnavailable: "Le modèle choisi n’est pas disponible dans la CLI locale.",
    localCliRequired: "Ouvre Plinthwick sur ton ordinateur pour utiliser la CLI locale.",
    invalidAnswer: "La réponse de l’agent n’est pas un JSON valide.",
    unavailable: "Les actions autonomes ne sont pas disponibles.",
    noErrorDetails: "Erreur sans détails.",
    phaseNotCompleted: " non terminée.",
    errorPrefix: "Erreur : ",
    workerNotAvailable: "Travail autonome pas encore disponible : {{name}}",
    planLeaseLost: "La prise en charge du plan a été perdue.",
    preparationLeaseLost: "La prise en charge de la préparation a été perdue.",
    taskLeaseLost: "La prise en charge de la tâche a été perdue.",
    reviewLeaseLost: "La prise en charge de la vérification a été perdue.",
    learningLeaseLost: "La prise en charge de la mémoire a été perdue.",
    officeJobLost: "Le travail n’est plus actif.",
  },
};
