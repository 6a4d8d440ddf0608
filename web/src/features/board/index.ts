// The board: columns of tasks with drag and drop, selection and batch
// actions, the task filters and the workspace and project board pages.
export * from "./model/filters";
export * from "./model/frozenColumns";
export * from "./model/history";
export * from "./model/sharedHistory";
export * from "./model/selection";
export * from "./model/taskFamily";
export * from "./model/cardFacts";
export { frozenBoardColumns } from "./settings";
export { useTaskFiltersParam } from "./hooks/useTaskFiltersParam";
export { BoardDropOverlay } from "./tearoff/BoardDropOverlay";
export { BOARD_WINDOW_PATH, bringTearOffBoardForward, forgetTearOffBoard } from "./tearoff/boardWindowsApi";
export { MainWindowOpenRequests, OPEN_IN_MAIN_WINDOW_EVENT, openInMainWindow } from "./tearoff/mainWindowPaths";
export { projectBoard } from "./tearoff/boardWindowsState";
export { TearOffBoardFrame } from "./tearoff/TearOffBoardFrame";
export { BoardWindow, ProjectBoardPage, WorkspaceBoardPage } from "./components/BoardPage";
export { BoardWriteAccess, useBoardWriteAccess } from "./components/BoardWriteAccess";
export { QueueControls } from "./components/QueueControls";
export { BoardFilterBar } from "./components/BoardFilterBar";
export { ProjectQueueButton } from "./components/ProjectQueueButton";
export { ProjectRunButton } from "./components/ProjectRunButton";
export { askDeleteBranches, confirmTaskDelete } from "./hooks/gitCleanup";
export { preloadProjectBoard, useBoardData, useKanbanTasks, useToday } from "./hooks/useBoardStore";
export {
  createWithColumnAgent,
  entryAllowed as columnEntryAllowed,
  enterNewTaskColumn,
  failureText,
  moveWithColumnAgent,
  useBoardActions,
  type ColumnCreateOptions,
  type ColumnEntryScope,
} from "./hooks/useBoardActions";
export { useTaskParam } from "./hooks/useTaskParam";
export { useBoardSelection } from "./hooks/useBoardSelection";
export { useBatchActions } from "./hooks/useBatchActions";
export { BatchToolbar } from "./components/BatchToolbar";
export { taskChangesPath } from "./hooks/useRequestedChanges";
export { useReportPageControls } from "./hooks/useReportPageControls";
export { useTaskRemoval, type RemovalTexts } from "./hooks/useTaskRemoval";
export { boardTaskOfSaved, filterableOf, type KanbanTask } from "./model/boardTasks";
export { runHistoryWrite } from "./hooks/boardWrites";
export type { PageControls, ReportPageControls } from "./model/pageControls";
export {
  loadAccountProjects,
  loadProfiles,
  loadProjectsTasks,
  type BoardProject,
  type BoardTask,
  type PersonProfile,
} from "./api";
export { useEditStep } from "./hooks/useEditStep";
export { HostedTaskEditor } from "./components/HostedTaskEditor";
export { ProjectTaskEditor } from "./components/ProjectTaskEditor";
