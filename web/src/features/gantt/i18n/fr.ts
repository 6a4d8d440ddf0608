import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  common: {
    saved: "Enregistré",
  },
  gantt: {
    summary: "Résumé",
    phases: "Phases",
    detailLevel: "Détail",
    portfolioTitle: "Projets",
    list: "Tâches",
    agentTime: "Temps agent :",
    loading: "Chargement du Gantt…",
    empty: "Aucune activité pour l’instant : créez-en une pour la voir sur la chronologie.",
    emptyProject: "Ce projet n’a aucune activité.",
    undoSuccess: "Action annulée",
    undoFailed: "Impossible d’annuler l’action",
    redoSuccess: "Action rétablie",
    redoFailed: "Impossible de rétablir l’action",
    dragReorder: "Glisser pour réordonner",
    expand: "Déplier",
    collapse: "Replier",
    addSubtask: "Ajouter une sous-tâche",
    archiveTask: "Archiver l’activité",
    days: "Jours",
    weeks: "Semaines",
    months: "Mois",
    viewMode: "Échelle de la chronologie",
    listTitle: "Activités",
    timeline: "Chronologie du projet",
  },
  tasks: {
    noneToShow: "Aucune tâche à afficher.",
    saveErrorShort: "Erreur d’enregistrement",
    activityCreated: "Activité créée",
    subtaskCreated: "Sous-tâche créée",
    ganttArchived: "Activité archivée",
    ganttArchivedWithChildren: "Activité archivée avec {{count}} sous-tâches",
    ganttDeleted: "Activité supprimée",
    ganttDeletedWithChildren: "Activité supprimée avec {{count}} sous-tâches",
  },
};
