// The run app: the project's own application started, watched and stopped
// on this computer, for the main line or a task's branch.
export * from "./api";
export { RUN_FAVORITES_SETTING, type RunFavorites } from "./model/favorites";
export { cleanRunLogText, splitRunLogLinks } from "./model/runLog";
export {
  applyRunSnapshot,
  isRunSessionActive,
  runAppStore,
  RUN_POLL_INTERVAL_MS,
  type RunAppState,
  type RunRequest,
  type RunSession,
} from "./model/runAppStore";
export { isProtectedRunBranch, prepareRunPreview, projectsUsingFolder } from "./flows/preview";
export {
  chooseRunCommand,
  closeRunOverlay,
  minimizeRunOverlay,
  openRunOverlay,
  restartRunApp,
  startRunApp,
  stopRunApp,
  type RunAppInput,
} from "./flows/runApp";
export { pollRunSessions, subscribeRunApp } from "./flows/polling";
export { useProjectRunPlace, useRunApp, useRunButton } from "./hooks";
export { taskBranchRunInput, type TaskBranchFacts } from "./model/taskBranchRun";
export { TaskRunAppButton, type TaskRunAppButtonProps } from "./components/TaskRunAppButton";
export { TaskBranchRunAppButton, TaskBranchRunButton } from "./components/TaskBranchRunButton";
export { RunAppHost } from "./components/RunAppHost";
