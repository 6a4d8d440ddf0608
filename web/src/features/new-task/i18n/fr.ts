import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

// Texts of the new task dialog and its draft review.
export const fr: TextsOf<typeof it> = {
  tasks: {
    newActivity: "Nouvelle tâche",
    advanced: "Avancé",
    taskTitle: "Titre",
    namePlaceholder: "Nom de la tâche",
    chooseProject: "Choisir un projet",
    uploadAttachment: "Téléverser une pièce jointe",
    attachmentsHint: "Déposez ou collez ici des images et des documents.",
  },
  taskApproval: {
    runReview: "Lancer la pré-revue IA",
    rerunReview: "Relancer la pré-revue IA",
    stale: "Brouillon ou réviseur modifiés : appuyez sur Réviser pour mettre à jour l’avis avant de créer la tâche.",
    review: "Réviser",
    reviewing: "Pré-revue en cours…",
    needTitle: "Saisissez un titre.",
    failed: "La pré-revue a échoué. Réessayez : la tâche n’a pas été créée.",
    missingProject: "Choisissez un projet pour lancer la pré-revue IA avant de créer la tâche.",
    contextUnavailable:
      "Vous ne pouvez pas pré-réviser de brouillons pour ce projet. Vérifiez vos autorisations ou réessayez.",
    loading: "Chargement de la pré-revue…",
    asyncInstructions:
      "La tâche demande une approbation : elle est créée tout de suite et la pré-revue IA continue en arrière-plan.",
    draftInstructions: "Le projet demande une pré-revue IA du brouillon avant la création de la tâche.",
    optionalInstructions: "La pré-revue IA est facultative. Vous pouvez la demander avant de créer la tâche.",
    draftIncomplete: "Complétez la description et la liste de contrôle avant la pré-revue.",
    draftComplete: "Le brouillon est complet pour la pré-revue.",
    unavailable:
      "La pré-revue IA demandée ne s’exécute que dans l’application de bureau avec le dossier du projet relié.",
    aiLocalOnly: "L’avis IA ne se génère que dans l’application de bureau avec le dossier du projet relié.",
    aiLoadingAgents: "Chargement des agents…",
    chooseReviewer: "Choisissez un relecteur IA parmi les agents du compte.",
    noAgents: "Aucun agent disponible pour la pré-revue.",
    draftReviewer: "Relecteur IA du brouillon",
  },
};
