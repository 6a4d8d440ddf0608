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
    resolveConflicts: "Résoudre les conflits",
    mergeConflictStartFailed: "Impossible de lancer la résolution des conflits",
    mergeFailed: "La fusion de {{source}} dans {{target}} a échoué",
    mergeOkSideFail: "Fusion réussie, mais je n’ai pas mis à jour le commentaire ou la colonne de la tâche",
    mergedInto: "{{source}} a été fusionnée dans {{target}}",
    noCompare: "Aucun point de comparaison pour ces modifications",
    yesMerge: "Oui, fusionner",
    columnMoveRefused: "Tu n’es pas autorisé à déplacer des tâches dans cette colonne",
    delegatedMergeUnavailable:
      "La fusion sur un autre ordinateur n’est pas encore disponible : ouvre le projet dans l’app de bureau sur l’ordinateur qui a le dossier.",
    gitDiffTitle: "Diff Git",
    noBranch: "aucune branche",
    fromBase: " · depuis {{base}}",
    filesSplit: " · {{count}} fichiers · vue partagée",
    showImages: "Afficher les photos",
    hideImages: "Masquer les photos",
    refresh: "Actualiser",
    noChangesVs: "Aucune modification par rapport à {{base}}.",
    noChangesInRepo: "Aucune modification dans le dépôt.",
    original: "Original",
    modifiedFile: "Modifié",
    imageAbsent: "Pas de photo dans cette version.",
    imageUnavailable: "Photo indisponible ou trop grande pour l’aperçu.",
    binaryUnavailable: "Fichier binaire : la vue partagée n’est pas disponible.",
    noHunkUntracked: "Aucun hunk dans le diff HEAD pour ce fichier. Il n’est peut-être pas suivi.",
    noHunk: "Aucun hunk dans le diff HEAD pour ce fichier.",
    changeAdded: "Nouveau",
    changeDeleted: "Supprimé",
    changeRenamed: "Renommé",
    changeModified: "Modifié",
    loginToResolve: "Connecte-toi pour faire résoudre les conflits par l’agent",
    connectFolder: "Relie le dossier local du projet",
  },
  projects: {
    primaryBranchInvalid: "Utilise uniquement des lettres, chiffres, point, tiret, tiret bas et barre oblique.",
    localPathRequired: "Indique le dossier du projet sur ton ordinateur",
    releaseUnavailable: "Releases non activées ou dossier du projet indisponible.",
    releasePlanTargetMismatch: "La destination du plan diffère de la branche de release configurée.",
    gitInitConfirmTitle: "Initialiser Git ?",
    gitInitConfirmBody:
      "Le dossier choisi ne contient pas de dépôt Git. Veux-tu exécuter git init à cet emplacement ?\n\n{{path}}",
    gitInitConfirmAction: "Exécuter git init",
    gitInitialized: "Dépôt Git initialisé dans le dossier",
    fullAccess: "Accès complet à l’ordinateur",
    fullAccessUnavailable:
      "Le bac à sable de la CLI n’est pas disponible sur cet ordinateur : les runs locaux ont un accès complet.",
    fullAccessOnHint:
      "L’agent a les mêmes pouvoirs que ton utilisateur sur cet ordinateur : il peut lire les clés SSH, les identifiants et les données personnelles. Utilise-le seulement pour ce projet et seulement si nécessaire.",
    fullAccessOffHint:
      "L’agent utilise le bac à sable de la CLI lorsqu’il existe (Codex et Cursor n’écrivent que dans le projet) ; Claude Code et Gemini approuvent seuls les commandes. Active-le seulement si tu dois signer pour des appareils ou faire des archives.",
  },
  agentModels: {
    remotePullDirty:
      "La branche {{branch}} a été poussée, mais le dossier local a des modifications : je ne l’ai pas récupérée.",
    remotePullFailed: "Impossible de récupérer la branche {{branch}} : {{error}}",
    remotePushFailedShort: "synchronisation échouée",
    remoteNotAllowed: "Tu n’es pas autorisé à utiliser cet ordinateur",
    remoteNotIsolated:
      "Cet ordinateur n’exécute les runs des autres membres que dans Docker : installe et démarre Docker",
  },
  merge: {
    authRequired: "Connexion requise",
    projectUnavailable: "Aucun projet disponible pour vérifier les autorisations de merge",
    deliveryHeadsDiffer: "Les plans liés au dossier exigent des commits de livraison différents.",
    commentTitle: "Fusion :",
    mergedOnto: "Tâche fusionnée dans `{{target}}`.",
  },
  account: {
    columnActionConfirm: "{{name}}\n↓\n{{parent}}\n\nFusionner et supprimer la branche de la tâche ?",
    columnActionConfirmKeep: "{{name}}\n↓\n{{parent}}\n\nFusionner et garder la branche de la tâche ?",
    columnActionConfirmTitle: "Exécuter l’action de la colonne ?",
    columnActionMove: "Déplacer",
  },
  diffStat: {
    files: "{{count}} fichiers",
    additions: "{{count}} lignes ajoutées",
    deletions: "{{count}} lignes supprimées",
  },
};
