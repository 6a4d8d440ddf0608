import type { BoardStates } from "./model/types";

export const TASKS_CHANGED_EVENT = "plinthwick-tasks-changed";
export const BOARD_STATE_EVENT = "plinthwick-board-state";
export const TASK_RESET_EVENT = "plinthwick-task-reset";
export const AI_MESSAGE_EVENT = "plinthwick-ai-message";
export const AI_CHAT_EVENT = "plinthwick-ai-chat";
export const TASK_PREREVIEW_STARTED_EVENT = "plinthwick-task-prereview-started";

function send<T>(name: string, detail: T): void {
  window.dispatchEvent(new CustomEvent<T>(name, { detail }));
}

export function emitTasksChanged(projectId: string): void {
  send(TASKS_CHANGED_EVENT, { projectId });
}

export function emitBoardState(projectId: string, states: BoardStates): void {
  send(BOARD_STATE_EVENT, { projectId, states });
}

export function emitTaskReset(projectId: string, taskId: string): void {
  send(TASK_RESET_EVENT, { projectId, taskId });
}

export function emitAiMessage<T>(message: T): void {
  send(AI_MESSAGE_EVENT, message);
}

export function emitAiChat<T>(chat: T): void {
  send(AI_CHAT_EVENT, chat);
}

export function emitPrereviewStarted(task: { id: string; project_id: string; name: string }): void {
  send(TASK_PREREVIEW_STARTED_EVENT, { id: task.id, project_id: task.project_id, name: task.name });
}
