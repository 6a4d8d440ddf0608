import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  kanban: {
    missingDependency: "une dépendance ne fait plus partie du projet",
    dependencyNotRun: "« {{name}} » n’a pas encore été exécutée",
    dependencyNoBranch: "« {{name}} » n’a pas de branche de départ",
    dependencyNoMergedCommit: "« {{name}} » a été intégrée, mais le commit enregistré manque",
  },
  errors: {
    taskRepositoryRequired: "La tâche nécessite le dossier local du dépôt.",
    taskWorktreeRequired:
      "Le worktree de la tâche n’est pas disponible. L’exécution ne peut pas démarrer dans le dossier principal.",
    taskWorktreeBranchMismatch:
      "Le worktree n’est pas sur la branche de la tâche {{branch}}. L’exécution a été interrompue.",
    runAborted: "Exécution interrompue",
  },
  taskGitComment: {
    completed: "J’ai terminé le travail sur « {{taskName}} ». Il est prêt pour ta vérification.",
    failed: "Je n’ai pas pu terminer « {{taskName}} ». La tâche demande encore de l’attention.",
    saved: "Les modifications de la tâche ont été enregistrées. Tu peux les revoir dans Plinthwick Tree.",
    unchanged: "Cette exécution n’a produit aucune nouvelle modification à enregistrer.",
  },
  taskGit: {
    staleBranch:
      "La branche existante `{{branch}}` ne part plus de `{{base}}`. Abandonne la branche incomplète ou restaure la branche de départ avant de relancer la tâche.",
    resolutionFailed: "Impossible de terminer la résolution automatique de la dépendance {{branch}}. {{reason}}",
    resolutionUnverified: "Résolution non vérifiée.",
    resolvingConflicts:
      "J’ai détecté des conflits entre les travaux. Je lance la résolution automatique et les contrôles du projet avant de continuer.",
    conflictsResolved: "Conflits résolus et intégration vérifiée. Contrôles réussis : {{checks}}.",
    worktreeChanged: "Le worktree de la tâche a changé pendant la résolution des conflits.",
    prepareFailed: "Impossible de créer la branche Git",
    finishFailed: "Impossible de clôturer la branche Git",
    movedToBlocked: "La tâche a été déplacée dans blocked.",
    linkFailed: "La branche de la tâche n’a pas été enregistrée : {{error}}",
  },
  workspace: {
    destBranch: "la branche de destination",
    mergeConflictFrom: " depuis la branche `{{branch}}`",
    mergeConflictFailed: "Le merge{{origin}} vers `{{destination}}` a échoué à cause de conflits Git.",
    mergeConflictResolve:
      "Résous les conflits avec `{{destination}}` : intègre cette branche dans la branche de la tâche, corrige tous les fichiers en conflit et committe sur la branche de la tâche.",
    mergeConflictLeaveReady:
      "Ne termine pas toi-même le merge sur la branche de destination : laisse la tâche prête pour un nouveau merge sans conflits.",
  },
  projects: {
    primaryBranchInvalid: "Utilise uniquement des lettres, chiffres, point, tiret, tiret bas et barre oblique.",
  },
  git: {
    authRequired: "Authentification requise",
    mergeProjectUnavailable: "Projet indisponible pour vérifier les droits de merge",
    deliveryHeadsDiffer: "Les plans liés à ce dossier exigent des commits de livraison différents.",
  },
};
