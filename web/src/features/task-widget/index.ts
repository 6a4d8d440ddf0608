// The compact task widget: a person's recent tasks with a quick editor, for
// small surfaces, and the relay that carries its actions from a secondary
// window to the main one.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
// The widget window's page loads when first shown.
export const CompactTaskWidget = preloadableLazy(() =>
  import("./components/CompactTaskWidget").then((module) => module.CompactTaskWidget),
);
// The same view inside another surface (the persona's tasks tab).
export const CompactTaskView = preloadableLazy(() =>
  import("./components/CompactTaskWidget").then((module) => module.CompactTaskView),
);
export { TaskRequestServer } from "./components/TaskRequestServer";
export { TaskStatusBoard, type TaskStatusBoardProps } from "./components/TaskStatusBoard";
export { TaskStatusCard, type TaskStatusCardProps } from "./components/TaskStatusCard";
export { useCompactTaskWidget } from "./hooks/useCompactTaskWidget";
export { recentTasksForUser, RECENT_TASKS_LIMIT } from "./model/recentTasks";
export { relayWorkspaceAction, serveWorkspaceRequests, RELAY_TIMEOUT_MS } from "./api/taskRelay";
export type { WorkspaceAction } from "./model/workspaceAction";
