// The board: columns of tasks with drag and drop, selection and batch
// actions, the task filters and the workspace and project board pages.
export * from "./model/filters";
export * from "./model/moveRules";
export * from "./model/frozenColumns";
export * from "./model/history";
export * from "./model/selection";
export * from "./model/taskFamily";
export * from "./model/cardFacts";
export { frozenBoardColumns } from "./settings";
export { useTaskFiltersParam } from "./hooks/useTaskFiltersParam";
export { BoardDropOverlay } from "./tearoff/BoardDropOverlay";
export { bringTearOffBoardForward } from "./tearoff/boardWindowsApi";
export { BoardWindow, ProjectBoardPage, WorkspaceBoardPage } from "./components/BoardPage";
export { QueueControls } from "./components/QueueControls";
export { ProjectQueueButton } from "./components/ProjectQueueButton";
export { ProjectRunButton } from "./components/ProjectRunButton";
export { useTaskReset } from "./hooks/useTaskReset";
export { AgentSteps } from "./components/AgentTranscript";
export { askDeleteBranches, confirmTaskDelete } from "./hooks/gitCleanup";
export { preloadProjectBoard, useBoardData, useKanbanTasks, useToday } from "./hooks/useBoardStore";
export { entryAllowed as columnEntryAllowed, failureText, useBoardActions } from "./hooks/useBoardActions";
export { useTaskParam } from "./hooks/useTaskParam";
export { useReportPageControls } from "./hooks/useReportPageControls";
export { useTaskRemoval, type RemovalTexts } from "./hooks/useTaskRemoval";
export type { KanbanTask } from "./model/boardTasks";
export type { PageControls, ReportPageControls } from "./model/pageControls";
export { RejectDialog } from "./components/RejectDialog";
export { rejectTask } from "./hooks/rejectTask";
