// Agent runs of tasks on this computer: the choice of agents, models and
// runner, the run rules of the board columns and the project queue.
export * from "./model/agentChoice";
export * from "./model/taskModels";
export { setRunnerPicker, hasRunnerPicker, pickRunnerOrModel, currentRunnerPicker } from "@/features/runners";
export * from "./model/runRules";
export * from "./model/taskRun";
export * from "./model/projectQueue";
export * from "./model/queueRunWatch";
export {
  applyStatusColumnAgent,
  queueStatusColumnAgent,
  startConflictResolution,
  type ColumnAgentStep,
} from "./api/columnEntry";
export {
  abortTaskRun,
  interruptProjectQueue,
  stopRunOnColumnLeave,
  stopRunsLeavingRunColumn,
  taskRunDeps,
} from "./api/runServices";
export { startQueueOnRunner, type QueueRunner } from "./api/queueRunRequest";
export {
  backendQueueRunWatch,
  claimManualTaskExecution,
  requestDesktopQueueRun,
  settleDesktopQueueRun,
} from "./api/runBackend";

/** Whether cards entering the run column can start their run in this window. */
export { canRunAgentsLocally as canStartAgentRuns } from "@/platform/shell/desktop";
export * from "./model/queueRunServe";
export { TaskQueueRunHost, runClaimedQueueTask } from "./api/queueRunHost";
export { remoteTaskRun } from "./api/remoteTaskRun";
export { RunnerPickerHost } from "./components/RunnerPickerHost";
export { ProviderModelSelect, type ProviderModelSelectProps } from "./components/ProviderModelSelect";
export { pickerView, type PickerView } from "./model/pickerView";
export { loadRunCatalog } from "./api/runServices";
export { loadProjectBoard } from "./api/runBackend";
export { remoteRunCatalog } from "./model/runCatalog";
export { resetTaskAgentWork, runProjectChat, type ChatMode } from "./api/chatWork";
export { useTaskRunContextFor, type RunProject, type RunTaskFacts } from "./model/useTaskRunContext";
export { useTaskReset } from "./model/useTaskReset";
