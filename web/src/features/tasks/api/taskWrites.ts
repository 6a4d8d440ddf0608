import { callTaskRpc } from "./taskRpc";
import { translate } from "@/platform/i18n/translator";
import { toast } from "@/features/toasts";
import { emitTaskReset, emitTasksChanged } from "../events";
import { definedFields, taskWritePayload, type TaskDraft, type TaskWritePayload } from "../model/taskPayload";
import type { ChecklistItem, TaskRecord } from "../model/types";
import { startPrereview, takeDraftReview } from "./prereview";
import { signedInUserId } from "./session";
import { agentIdsArgument, loadAgentsByIds, type TaskAgent } from "./taskAgents";

/** A task as create and update answer it, with its agents when they were set. */
export type SavedTask = TaskRecord & { agent_ids?: string[]; agents?: TaskAgent[] };

export interface TaskRef {
  accountId: string;
  projectId: string;
  taskId: string;
}

export interface CreateTaskAtomicArgs {
  accountId: string;
  projectId: string;
  /** null for a new task; an existing id re-creates a deleted task. */
  taskId: string | null;
  payload: TaskWritePayload;
  dependencies?: readonly string[];
  /** Default: the signed-in user alone. */
  assigneeIds?: readonly string[];
  /** Replaced when given; left alone when absent. */
  agentIds?: readonly string[] | null;
}

/** The task with the agents the write set (it sets them in the same transaction), or with those it had. */
async function withAgents(task: SavedTask, agentIds: string[] | null): Promise<SavedTask> {
  if (agentIds === null) return { ...task, agent_ids: task.agent_ids ?? [], agents: task.agents ?? [] };
  return { ...task, agent_ids: agentIds, agents: await loadAgentsByIds(agentIds) };
}

async function runPendingPrereview(task: SavedTask, payload: TaskWritePayload): Promise<void> {
  const registration = takeDraftReview({
    projectId: task.project_id,
    name: payload.name,
    description: payload.description,
    checklistTexts: payload.review_checklist.map((item) => item.text),
  });
  if (!registration) return;
  const showFailure = () => toast.error(translate("taskApproval.aiFailure"));
  try {
    const { settled } = await startPrereview(task, registration);
    settled.catch(showFailure);
  } catch {
    showFailure();
  }
}

export async function createTaskAtomic(args: CreateTaskAtomicArgs): Promise<SavedTask> {
  const assigneeIds = args.assigneeIds ?? (await defaultAssignees());
  const agentIds = agentIdsArgument(args.agentIds);
  const created = await callTaskRpc<SavedTask>("create_task_atomic", {
    p_account_id: args.accountId,
    p_project_id: args.projectId,
    p_task_id: args.taskId,
    p_task_data: args.payload,
    p_dependencies: args.dependencies ?? [],
    p_assignee_ids: assigneeIds,
    p_agent_ids: agentIds,
  });
  const task = await withAgents(created, agentIds);
  await runPendingPrereview(task, args.payload);
  emitTasksChanged(args.projectId);
  return task;
}

async function defaultAssignees(): Promise<string[]> {
  const userId = await signedInUserId();
  return userId ? [userId] : [];
}

/** Creates a task again from its record, with its own id, dependencies, assignees and agents. */
export function recreateTask(
  accountId: string,
  task: SavedTask & { dependencies?: string[]; assignee_ids?: string[] },
): Promise<SavedTask> {
  return createTaskAtomic({
    accountId,
    projectId: task.project_id,
    taskId: task.id,
    payload: taskWritePayload(task as TaskDraft),
    dependencies: task.dependencies ?? [],
    assigneeIds: task.assignee_ids ?? [],
    agentIds: task.agent_ids ?? [],
  });
}

export interface UpdateTaskAtomicArgs {
  accountId: string;
  projectId: string;
  taskId: string;
  updates: Partial<TaskWritePayload> & Record<string, unknown>;
  /** null or absent: unchanged. */
  dependencies?: readonly string[] | null;
  assigneeIds?: readonly string[] | null;
  agentIds?: readonly string[] | null;
}

export async function updateTaskAtomic(args: UpdateTaskAtomicArgs): Promise<SavedTask> {
  const agentIds = agentIdsArgument(args.agentIds);
  const updated = await callTaskRpc<SavedTask>("update_task_atomic", {
    p_account_id: args.accountId,
    p_task_id: args.taskId,
    p_updates: definedFields(args.updates),
    p_dependencies: args.dependencies ?? null,
    p_assignee_ids: args.assigneeIds ?? null,
    p_agent_ids: agentIds,
  });
  const task = await withAgents(updated, agentIds);
  emitTasksChanged(args.projectId);
  return task;
}

export interface TaskOrderUpdate {
  id: string;
  sort_order: number;
  parent_task_id: string | null;
}

export async function updateTasksOrderAtomic(
  accountId: string,
  projectId: string,
  updates: readonly TaskOrderUpdate[],
): Promise<TaskRecord[]> {
  const changed = await callTaskRpc<TaskRecord[] | null>("update_tasks_order_atomic", {
    p_account_id: accountId,
    p_updates: updates.map(({ id, sort_order, parent_task_id }) => ({ id, sort_order, parent_task_id })),
  });
  emitTasksChanged(projectId);
  return changed ?? [];
}

async function taskProcedure<T>(name: string, ref: TaskRef, extra: Record<string, unknown> = {}): Promise<T> {
  const result = await callTaskRpc<T>(name, { p_account_id: ref.accountId, p_task_id: ref.taskId, ...extra });
  emitTasksChanged(ref.projectId);
  return result;
}

/** Deletes the task and its subtasks. */
export async function deleteTaskAtomic(ref: TaskRef): Promise<void> {
  await taskProcedure("delete_task_atomic", ref);
}

export function archiveTaskAtomic(ref: TaskRef): Promise<TaskRecord> {
  return taskProcedure("archive_task_atomic", ref);
}

export function restoreTaskAtomic(ref: TaskRef): Promise<TaskRecord> {
  return taskProcedure("restore_task_atomic", ref);
}

export interface MovedToProject {
  id: string;
  project_id: string;
  moved_ids: string[];
}

function isMovedToProject(value: unknown): value is MovedToProject {
  if (!value || typeof value !== "object") return false;
  const answer = value as Record<string, unknown>;
  return (
    typeof answer.id === "string" &&
    typeof answer.project_id === "string" &&
    Array.isArray(answer.moved_ids) &&
    answer.moved_ids.every((id) => typeof id === "string")
  );
}

/** Moves a task with its subtasks into another project of the account; both projects hear of it. */
export async function moveTaskToProject(ref: TaskRef, targetProjectId: string): Promise<MovedToProject> {
  const answer = await callTaskRpc<unknown>("move_task_to_project", {
    p_account_id: ref.accountId,
    p_task_id: ref.taskId,
    p_target_project_id: targetProjectId,
  });
  if (!isMovedToProject(answer)) throw new Error(translate("tasks.moveAnswerInvalid"));
  emitTasksChanged(ref.projectId);
  emitTasksChanged(targetProjectId);
  return answer;
}

/** Adds agent running time to the task; answers the new total. */
export function incrementTaskAgentRunMs(ref: TaskRef, deltaMs: number): Promise<number> {
  return taskProcedure("increment_task_agent_run_ms", ref, { p_delta_ms: deltaMs });
}

export interface DiffStat {
  /** The changed files as git reported them. */
  files: readonly unknown[] | null;
  additions: number;
  deletions: number;
}

export async function setTaskGitDiffStat(ref: TaskRef, stat: DiffStat): Promise<void> {
  await taskProcedure("set_task_git_diff_stat", ref, {
    p_files: stat.files,
    p_additions: stat.additions,
    p_deletions: stat.deletions,
  });
}

/** Forgets the agents' conversation on the task; open task views start afresh. */
export async function resetTaskAgentContext(ref: TaskRef): Promise<void> {
  await taskProcedure("reset_task_agent_context", ref);
  emitTaskReset(ref.projectId, ref.taskId);
}

export function saveIncompleteTaskReview(
  ref: TaskRef,
  review: { checklist: readonly ChecklistItem[]; notes: string; columnId: string },
): Promise<TaskRecord> {
  return taskProcedure("save_incomplete_task_review", ref, {
    p_checklist: review.checklist,
    p_notes: review.notes.trim(),
    p_column_id: review.columnId,
  });
}

/** Approves the checklist as the reviewer loaded it; refused when the task changed since. */
export async function approveTaskReviewChecklist(
  ref: TaskRef,
  review: { expectedUpdatedAt: string; checklist: readonly ChecklistItem[]; notes: string },
): Promise<void> {
  await taskProcedure("approve_task_review_checklist", ref, {
    p_expected_updated_at: review.expectedUpdatedAt,
    p_checklist: review.checklist,
    p_notes: review.notes.trim(),
  });
}
