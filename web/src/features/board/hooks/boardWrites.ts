// The writes behind the board's actions and their undo: each family is
// handled as a whole, because the backend's procedures touch one task.
import { OfficeRpcError } from "@/platform/backend";
import {
  archiveTaskAtomic,
  deleteTaskAtomic,
  recreateTask,
  restoreTaskAtomic,
  saveTaskBoardState,
  taskWritePayload,
  updateTaskAtomic,
  updateTasksOrderAtomic,
  type BoardStates,
  type TaskDraft,
  type TaskRecord,
} from "@/features/tasks";
import type { BoardTask } from "../api";
import type { HistoryWrite } from "../model/history";
import { descendantsOf } from "../model/taskFamily";

const ALREADY_IN_STATE = "TK017";

function refOf(accountId: string, task: Pick<TaskRecord, "id" | "project_id">) {
  return { accountId, projectId: task.project_id, taskId: task.id };
}

function alreadyThere(failure: unknown): boolean {
  return failure instanceof OfficeRpcError && failure.code === ALREADY_IN_STATE;
}

/** Archives the task, then its descendants (those a cascading backend already archived are skipped). */
export async function archiveFamily(accountId: string, family: readonly BoardTask[]): Promise<void> {
  await archiveTaskAtomic(refOf(accountId, family[0]));
  for (const task of family.slice(1)) {
    await archiveTaskAtomic(refOf(accountId, task)).catch((failure: unknown) => {
      if (!alreadyThere(failure)) throw failure;
    });
  }
}

export async function restoreFamily(accountId: string, family: readonly BoardTask[]): Promise<void> {
  for (const task of family) {
    await restoreTaskAtomic(refOf(accountId, task)).catch((failure: unknown) => {
      if (!alreadyThere(failure)) throw failure;
    });
  }
}

/** Deletes the descendants deepest first, then the task, so no subtask is left behind without its parent. */
export async function deleteFamily(accountId: string, family: readonly BoardTask[]): Promise<void> {
  for (const task of [...family].reverse()) await deleteTaskAtomic(refOf(accountId, task));
}

/**
 * Creates a deleted family again with its own ids, parents first. A
 * dependency on a member not created yet is added once all of them exist.
 */
export async function recreateFamily(accountId: string, family: readonly BoardTask[]): Promise<BoardTask[]> {
  const members = new Set(family.map((task) => task.id));
  const created = new Set<string>();
  const recreated: BoardTask[] = [];
  const deferred: BoardTask[] = [];
  for (const task of family) {
    const dependencies = task.dependencies.filter((id) => !members.has(id) || created.has(id));
    if (dependencies.length !== task.dependencies.length) deferred.push(task);
    const saved = await recreateTask(accountId, { ...task, dependencies });
    created.add(task.id);
    recreated.push({ ...task, ...saved, dependencies: task.dependencies });
  }
  for (const task of deferred) {
    await updateTaskAtomic({ ...refOf(accountId, task), updates: {}, dependencies: task.dependencies });
  }
  return recreated;
}

/** Writes a task's snapshot back in full: its fields, people and dependencies. */
export function writeSnapshot(accountId: string, task: BoardTask | TaskRecord) {
  const board = task as Partial<BoardTask>;
  return updateTaskAtomic({
    ...refOf(accountId, task),
    updates: { ...taskWritePayload(task as TaskDraft) },
    dependencies: board.dependencies ?? null,
    assigneeIds: board.assignee_ids ?? null,
  });
}

export async function writePositions(accountId: string, projectId: string, states: BoardStates): Promise<void> {
  for (const [taskId, position] of Object.entries(states)) {
    await saveTaskBoardState({ task_id: taskId, account_id: accountId, project_id: projectId, ...position });
  }
}

/** Carries out one side of a history step; answers the tasks it created again. */
export async function runHistoryWrite(accountId: string, write: HistoryWrite, tasks: readonly BoardTask[]) {
  switch (write.op) {
    case "delete": {
      const family = [write.task as BoardTask, ...descendantsOf(write.task.id, tasks)];
      await deleteFamily(accountId, family);
      return { removed: family.map((task) => task.id) };
    }
    case "recreate":
      return { added: await recreateFamily(accountId, write.tasks as BoardTask[]) };
    case "write":
      return { written: { ...write.task, ...(await writeSnapshot(accountId, write.task)) } as BoardTask };
    case "order":
      await updateTasksOrderAtomic(
        accountId,
        tasks.find((task) => task.id === write.rows[0]?.id)?.project_id ?? "",
        write.rows,
      );
      return {};
    case "positions":
      await writePositions(accountId, write.projectId, write.states);
      return { positions: write.states };
  }
}
