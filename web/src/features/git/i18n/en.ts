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
    resolveConflicts: "Resolve conflicts",
    mergeConflictStartFailed: "Could not start resolving the conflicts",
    mergeFailed: "Merging {{source}} into {{target}} failed",
    mergeOkSideFail: "Merge done, but I did not update the task’s comment or column",
    mergedInto: "{{source}} was merged into {{target}}",
    noCompare: "No comparison point for these changes",
    yesMerge: "Yes, merge",
    columnMoveRefused: "You are not allowed to move tasks into this column",
    delegatedMergeUnavailable:
      "Merging on another computer is not available yet: open the project in the desktop app on the computer with the folder.",
    gitDiffTitle: "Git diff",
    noBranch: "no branch",
    fromBase: " · from {{base}}",
    filesSplit: " · {{count}} files · split view",
    showImages: "Show photos",
    hideImages: "Hide photos",
    refresh: "Refresh",
    noChangesVs: "No changes compared with {{base}}.",
    noChangesInRepo: "No changes in the repository.",
    original: "Original",
    modifiedFile: "Modified",
    imageAbsent: "No photo in this version.",
    imageUnavailable: "Photo unavailable or too large to preview.",
    binaryUnavailable: "Binary file: the split view is not available.",
    noHunkUntracked: "No hunk in the HEAD diff for this file. It may be untracked.",
    noHunk: "No hunk in the HEAD diff for this file.",
    changeAdded: "New",
    changeDeleted: "Deleted",
    changeRenamed: "Renamed",
    changeModified: "Modified",
  },
  projects: {
    primaryBranchInvalid: "Use only letters, numbers, period, hyphen, underscore and slash.",
    localPathRequired: "Set the project’s folder on your computer",
    releaseUnavailable: "Releases not enabled or project folder not available.",
    releasePlanTargetMismatch: "The plan’s target differs from the configured release branch.",
    gitInitConfirmTitle: "Initialise Git?",
    gitInitConfirmBody:
      "The chosen folder does not contain a Git repository. Do you want to run git init in this path?\n\n{{path}}",
    gitInitConfirmAction: "Run git init",
    gitInitialized: "Git repository initialised in the folder",
    fullAccess: "Full access to the computer",
    fullAccessUnavailable: "The CLI sandbox is not available on this computer: local runs have full access.",
    fullAccessOnHint:
      "The agent has the same powers as your user on this computer: it can read SSH keys, credentials and personal data. Use it only for this project and only when needed.",
    fullAccessOffHint:
      "The agent uses the CLI sandbox where there is one (Codex and Cursor write only in the project); Claude Code and Gemini approve commands on their own. Turn it on only if you must sign for devices or make archives.",
  },
  agentModels: {
    remotePullDirty: "The branch {{branch}} was pushed, but the local folder has changes: I did not pull it.",
    remotePullFailed: "Could not pull the branch {{branch}}: {{error}}",
    remotePushFailedShort: "sync failed",
    remoteNotAllowed: "You are not allowed to use this computer",
    remoteNotIsolated: "This computer runs other members’ runs only inside Docker: install and start Docker",
  },
  merge: {
    authRequired: "Sign-in required",
    projectUnavailable: "No project available to check the merge permissions",
    deliveryHeadsDiffer: "The plans linked to the folder require different delivery commits.",
    commentTitle: "Merge:",
    mergedOnto: "Task merged into `{{target}}`.",
  },
  account: {
    columnActionConfirm: "{{name}}\n↓\n{{parent}}\n\nMerge and delete the task branch?",
    columnActionConfirmKeep: "{{name}}\n↓\n{{parent}}\n\nMerge and keep the task branch?",
    columnActionConfirmTitle: "Run the column’s action?",
    columnActionMove: "Move",
  },
  diffStat: {
    files: "{{count}} files",
    additions: "{{count}} lines added",
    deletions: "{{count}} lines removed",
  },
};
