// Git of the project folders: the requests to the agent host and what the
// web UI decides around them.
export * from "./api";
export * from "./identity";

// Task branches, diffs, merges, releases and repository set-up: the flows.
export * from "./model/gitTask";
export * from "./model/branchNames";
export * from "./model/mergedMarks";
export * from "./model/dependencies";
export * from "./model/conflicts";
export * from "./model/chatActions";
export * from "./model/pushedBranch";
export * from "./model/unifiedDiff";
export * from "./model/diffStat";
export * from "./model/desktopMergeMessage";
export * from "./model/releases";
export * from "./model/conflictPrompt";
export * from "./flows/runTaskWithGit";
export * from "./flows/taskGitRecords";
export * from "./flows/taskGitAdapter";
export * from "./flows/pushedBranchSync";
export * from "./flows/branchTasks";
export * from "./flows/folderProjects";
export * from "./flows/merges";
export * from "./flows/mergeQueue";
export * from "./flows/columnMerge";
export * from "./flows/releases";
export * from "./flows/repositorySetup";
export * from "./flows/snapshotPolling";
export * from "./flows/taskDiffStats";
export { DiffStat, type DiffStatProps } from "./components/DiffStat";
export { GitDiffDialog, type GitDiffDialogProps } from "./components/GitDiffDialog";
export { ProjectFullAccessSwitch, type ProjectFullAccessSwitchProps } from "./components/ProjectFullAccessSwitch";
export * from "./flows/manualMerge";

// The workspace panel: the folder tree cache, its rows and its branch actions.
export * from "./model/gitTreeCache";
export * from "./model/workspaceRows";
export * from "./model/selectionRows";
export * from "./flows/mergePermission";
export * from "./hooks/useGitTree";
export * from "./hooks/useTaskGitMarks";
export * from "./hooks/useBranchActions";
export * from "./hooks/useMergeActivity";
export * from "./components/GitWorkspacePanel";
export * from "./components/ReleasesView";
export * from "./components/ReleaseNotes";
export * from "./components/MergeActivityButton";
export * from "./components/TaskGitActions";
export * from "./model/taskGitPlan";
