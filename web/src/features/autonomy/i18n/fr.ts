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
    noExecutor: "Aucun responsable de l’exécution assigné n’est disponible.",
    invalidAssignment: "Tobbin a choisi un agent non assigné ou le testeur, ou la mission manque.",
    executorNotDone:
      "L’exécutant n’a pas terminé la tâche. La tentative ne sera pas répétée sans vérifier le résultat.",
    orchestrationFailed: "Coordination de la tâche non terminée.",
    assignmentHeading: "Mission de Tobbin :",
    humanDecisions: "Décisions humaines à appliquer au résultat (ordre chronologique) :",
    localFolderRequired: "Configurez le dossier local du projet avant d’exécuter les agents en autonomie.",
    taskUnavailable: "La tâche n’est plus accessible.",
    checklistRequired: "Autopilot doit préparer la checklist avant de lancer les agents.",
    testerRequired: "Autopilot doit terminer la préparation et relier le testeur avant de lancer les agents.",
    chooseExecutor: "Choisissez le responsable de l’exécution assigné à la tâche.",
    dependencyRefMissing: "Référence Git de la dépendance indisponible : {{ref}}",
    actionDone: "Exécution des agents terminée. Le résultat suit le flux de révision du projet.",
    actionNotDone:
      "Exécution non terminée. Vérifiez la configuration, les questions et les résultats dans la tâche avant de reprendre.",
    actionInterrupted: "Exécution interrompue.",
    autonomousPhase: "Exécution autonome de la tâche",
  },
};
