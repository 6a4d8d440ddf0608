import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  kanban: {
    missingDependency: "a dependency is no longer in the project",
    dependencyNotRun: "“{{name}}” has not been run yet",
    dependencyNoBranch: "“{{name}}” has no branch to start from",
    dependencyNoMergedCommit: "“{{name}}” was merged, but its recorded commit is missing",
  },
  errors: {
    taskRepositoryRequired: "The task needs the repository’s local folder.",
    taskWorktreeRequired: "The task worktree is not available. The run cannot start in the main folder.",
    taskWorktreeBranchMismatch: "The worktree is not on the task branch {{branch}}. The run was stopped.",
    runAborted: "Run stopped",
  },
  taskGitComment: {
    completed: "I finished the work on “{{taskName}}”. It is ready for your review.",
    failed: "I could not complete “{{taskName}}”. The task still needs attention.",
    saved: "The task’s changes were saved. You can review them in Plinthwick Tree.",
    unchanged: "This run produced no new changes to save.",
  },
  taskGit: {
    staleBranch:
      "The existing branch `{{branch}}` no longer starts from `{{base}}`. Discard the incomplete branch or restore the starting branch before running the task again.",
    resolutionFailed: "Could not complete the automatic resolution of the dependency {{branch}}. {{reason}}",
    resolutionUnverified: "Resolution not verified.",
    resolvingConflicts:
      "I found conflicts between the pieces of work. Starting the automatic resolution and the project checks before going on.",
    conflictsResolved: "Conflicts resolved and integration verified. Checks passed: {{checks}}.",
    worktreeChanged: "The task worktree changed while the conflicts were being resolved.",
    prepareFailed: "Could not create the Git branch",
    finishFailed: "Could not close the Git branch",
    movedToBlocked: "The task was moved to blocked.",
    linkFailed: "The task branch was not recorded: {{error}}",
  },
  workspace: {
    destBranch: "the target branch",
    mergeConflictFrom: " from the branch `{{branch}}`",
    mergeConflictFailed: "The merge{{origin}} into `{{destination}}` failed with Git conflicts.",
    mergeConflictResolve:
      "Resolve the conflicts with `{{destination}}`: merge that branch into the task branch, fix every conflicting file and commit on the task branch.",
    mergeConflictLeaveReady:
      "Do not complete the merge on the target branch yourself: leave the task ready for a new merge without conflicts.",
  },
  projects: {
    primaryBranchInvalid: "Use only letters, numbers, period, hyphen, underscore and slash.",
  },
  git: {
    authRequired: "Sign-in required",
    mergeProjectUnavailable: "Project not available to check the merge permissions",
    deliveryHeadsDiffer: "The plans linked to this folder require different delivery commits.",
  },
};
