import { useCallback, useRef, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import { toast } from "@/features/toasts";
import { queueStatusColumnAgent, startConflictResolution } from "@/features/task-runs";
import {
  createTask,
  groupTasksByColumn,
  moveTaskOnBoard,
  moveTaskToColumn,
  nextSortOrder,
  normalizeColumnKey,
  progressForColumn,
  type AccountColumnsValue,
  type BoardColumnConfig,
  type BoardMoveResult,
  type BoardStates,
  type ColumnAgentQueue,
  type CreateTaskArgs,
  type MoveToColumnArgs,
  type NewTask,
  type SavedTask,
  batchMoveOrder,
  moveRefusal,
  planBoardMove,
  refusalText,
  type MoveCapabilities,
} from "@/features/tasks";
import { loadBoardTasksByIds, type BoardTask } from "../api";
import { boardTaskOfSaved, renumbered, type KanbanTask } from "../model/boardTasks";
import {
  boardMoveEntry,
  historyWrites,
  moveChangedSomething,
  moveDeleteToRedo,
  pushHistory,
  takeRedo,
  takeUndo,
  type HistoryEntry,
  type ShownPosition,
} from "../model/history";
import { columnMoveAllowed, mergeConflictMessage, taskDependencyError, type GitUser } from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { familyOf } from "../model/taskFamily";
import { useSharedHistory } from "../model/sharedHistory";
import { archiveFamily, deleteFamily, recreateFamily, restoreFamily, runHistoryWrite } from "./boardWrites";
import type { BoardData } from "./useBoardStore";

export function failureText(failure: unknown, fallbackKey: string): string {
  const message = failure instanceof Error ? failure.message.trim() : "";
  return message || translate(fallbackKey);
}

export interface BoardActionsArgs {
  accountId: string | null;
  userId: string | null;
  data: BoardData;
  update: (change: (current: BoardData) => BoardData) => void;
  columns: Pick<AccountColumnsValue, "columnIds" | "agentMap" | "defs">;
  capabilities: MoveCapabilities;
  /** The author of a project's commits, for a merge on entry. */
  gitUserOf(projectId: string): GitUser;
  /** The undo history the steps go to, shared with the other views of the same tasks. */
  historyKey: string | null;
}

/** What a fuller form sets beyond the name and the parent. */
export type ColumnCreateOptions = Pick<CreateTaskArgs, "dependencies" | "assigneeIds" | "agentIds"> & {
  task?: Partial<NewTask>;
};

export type PendingMoves = Record<string, { column: string; index: number }>;

/** Entering a column hands the task to the agent runs as the column's role asks (the run column starts one). */
const queueColumnAgent: ColumnAgentQueue = (request) => queueStatusColumnAgent(request);

/** Creates a task in a column and runs the column's entry step. */
export function createWithColumnAgent(args: Omit<CreateTaskArgs, "queueColumnAgent">): Promise<SavedTask> {
  return createTask({ ...args, queueColumnAgent });
}

/** Sends a task into a column (a new task from no column) and runs the column's entry step. */
export function moveWithColumnAgent(args: Omit<MoveToColumnArgs, "queueColumnAgent">): Promise<BoardMoveResult> {
  return moveTaskToColumn({ ...args, queueColumnAgent });
}

export interface ColumnEntryScope {
  accountId: string;
  projectId: string;
  config: BoardColumnConfig;
}

/**
 * A new task enters its column as a move from no column, so the column's
 * entry step (its agent queued) runs once. A failed move is told; the task
 * stays as created.
 */
export async function enterNewTaskColumn(scope: ColumnEntryScope, task: SavedTask, column: string): Promise<SavedTask> {
  if (!task.id) return task;
  try {
    const moved = await moveWithColumnAgent({ ...scope, taskId: task.id, fromColumn: null, toColumn: column });
    return { ...task, status: moved.board.column_id, sort_order: moved.board.sort_order };
  } catch (failure) {
    toast.error(failureText(failure, "tasks.saveColumnFailed"));
    return task;
  }
}

/**
 * The column's entry step, run before the move is written: the permission
 * check and, for a merge column, the git feature's merge with its question.
 */
export function entryAllowed(args: BoardActionsArgs, task: BoardTask, toColumn: string): Promise<boolean> {
  const project = args.data.projects.find((entry) => entry.id === task.project_id);
  return columnMoveAllowed({
    // The folders are kept per user: the one this user set for the project.
    cwd: readPersistedSetting(projectLocalPaths, args.userId)[task.project_id] ?? null,
    projectId: task.project_id,
    accountId: args.accountId,
    projectGitEnabled: project?.git_enabled === true,
    conventionsEnabled: project?.git_conventions_enabled === true,
    gitUser: args.gitUserOf(task.project_id),
    tasks: args.data.tasks,
    task,
    fromColumn: task.status,
    toColumn,
    map: args.columns.agentMap,
    onConflict: (conflict) =>
      startConflictResolution({
        accountId: args.accountId,
        projectId: task.project_id,
        taskId: task.id,
        instruction: mergeConflictMessage(conflict.target, conflict.source),
      }),
  });
}

function withTask(data: BoardData, task: BoardTask): BoardData {
  return { ...data, tasks: data.tasks.map((entry) => (entry.id === task.id ? task : entry)) };
}

/**
 * The board's writes: moves with their rules and optimistic placement,
 * creation in a column, archive and delete of whole families, and the
 * undo history of the board's own steps.
 */
export function useBoardActions(args: BoardActionsArgs) {
  const latest = useRef(args);
  latest.current = args;
  const [pending, setPending] = useState<PendingMoves>({});
  const pendingRef = useRef<PendingMoves>({});
  const { history, change: changeHistory, read: readHistory } = useSharedHistory(args.historyKey);
  const replaying = useRef(false);
  const record = useCallback(
    (entry: HistoryEntry) => {
      if (!replaying.current) changeHistory((stacks) => pushHistory(stacks, entry));
    },
    [changeHistory],
  );

  const setPendingMove = (taskId: string, move: PendingMoves[string] | null) => {
    const next = { ...pendingRef.current };
    if (move) next[taskId] = move;
    else delete next[taskId];
    pendingRef.current = next;
    setPending(next);
  };

  const moveTask = useCallback(
    async (taskId: string, column: string, targetIndex: number, visible: readonly KanbanTask[]): Promise<boolean> => {
      const { accountId, userId, data, update, columns, capabilities } = latest.current;
      const task = visible.find((entry) => entry.id === taskId);
      if (!task || pendingRef.current[taskId]) return false;
      if (!accountId) {
        toast.error(translate("errors.accountUnavailable"));
        return false;
      }
      const toColumn = normalizeColumnKey(column);
      const blocker =
        toColumn === columns.agentMap.run ? taskDependencyError(task, data.tasks, columns.agentMap) : null;
      const refusal = moveRefusal({
        task,
        toColumn,
        columnIds: columns.columnIds,
        config: columns.agentMap,
        userId,
        capabilities,
        dependencyBlocker: blocker,
      });
      if (refusal) {
        const titleOf = (key: string) => columns.defs.find((def) => def.id === key)?.title ?? key;
        const [key, params] = refusalText(refusal, titleOf);
        toast.error(translate(key, params));
        return false;
      }

      const { byColumn } = groupTasksByColumn(visible, columns.columnIds);
      const plan = planBoardMove({
        taskId,
        fromColumn: task.boardColumn,
        toColumn,
        fromIds: (byColumn[task.boardColumn] ?? []).map((entry) => entry.id),
        targetIds: (byColumn[toColumn] ?? []).map((entry) => entry.id),
        targetIndex,
      });
      if (plan.unchanged) return false;

      // Positions are kept per project: the siblings sent are the project's cards of the column.
      const projectOf = new Map(visible.map((entry) => [entry.id, entry.project_id]));
      const siblings = plan.orderedIds.filter((id) => projectOf.get(id) === task.project_id);
      const index = siblings.indexOf(taskId);
      const stored = data.tasks.find((entry) => entry.id === taskId);
      if (!stored) return false;
      const beforeTask = structuredClone(stored);
      const known: BoardStates = {};
      const shown: Record<string, ShownPosition> = {};
      for (const entry of visible) {
        if (!siblings.includes(entry.id)) continue;
        if (data.states[entry.id]) known[entry.id] = data.states[entry.id];
        shown[entry.id] = { column: entry.boardColumn, sortOrder: entry.boardSortOrder };
      }
      const changesColumn = toColumn !== normalizeColumnKey(stored.status);
      const optimisticTask: BoardTask = {
        ...stored,
        status: toColumn,
        progress: changesColumn ? progressForColumn(columns.agentMap, toColumn, stored.progress) : stored.progress,
      };

      setPendingMove(taskId, { column: toColumn, index: plan.index });
      if (changesColumn && !(await entryAllowed(latest.current, stored, toColumn))) {
        setPendingMove(taskId, null);
        return false;
      }
      update((current) => ({
        ...withTask(current, optimisticTask),
        states: { ...current.states, ...renumbered(siblings, toColumn) },
      }));
      try {
        const result = await moveTaskOnBoard({
          accountId,
          projectId: task.project_id,
          taskId,
          toColumn,
          sortOrder: index,
          siblingIds: siblings,
        });
        const returned: BoardStates = {
          ...(result.states ?? {}),
          [taskId]: { column_id: result.board.column_id, sort_order: result.board.sort_order },
        };
        const afterTask: BoardTask = { ...optimisticTask, status: result.board.column_id, ...(result.task ?? {}) };
        latest.current.update((current) => ({
          ...withTask(current, afterTask),
          states: { ...current.states, ...returned },
        }));
        if (changesColumn) {
          void queueStatusColumnAgent({
            accountId,
            projectId: task.project_id,
            taskId,
            fromColumn: stored.status,
            toColumn: result.board.column_id,
            map: columns.agentMap,
            userId,
          });
        }
        const entry = boardMoveEntry({ beforeTask, afterTask, movedIds: siblings, known, shown, returned });
        if (entry.kind === "board-move" && moveChangedSomething(entry)) record(entry);
        return true;
      } catch (failure) {
        latest.current.update((current) => {
          const states = { ...current.states };
          for (const id of siblings) {
            if (known[id]) states[id] = known[id];
            else delete states[id];
          }
          return { ...withTask(current, beforeTask), states };
        });
        toast.error(failureText(failure, "tasks.moveFailed"));
        return false;
      } finally {
        setPendingMove(taskId, null);
      }
    },
    [record],
  );

  /** Moves tasks one after the other to the end of a column; answers the ids that moved. */
  const moveTasksToColumn = useCallback(
    async (ids: readonly string[], column: string, visible: readonly KanbanTask[]): Promise<string[]> => {
      const moved: string[] = [];
      let shown = [...visible];
      for (const task of batchMoveOrder(visible, ids, column)) {
        const count = shown.filter((entry) => entry.boardColumn === normalizeColumnKey(column)).length;
        if (!(await moveTask(task.id, column, count, shown))) continue;
        moved.push(task.id);
        shown = shown.map((entry) =>
          entry.id === task.id ? { ...entry, boardColumn: normalizeColumnKey(column), boardSortOrder: count } : entry,
        );
      }
      return moved;
    },
    [moveTask],
  );

  /** A task saved in the editor: the step from the copy it was opened with to the task as stored now. */
  const recordEdit = useCallback(
    async (before: BoardTask): Promise<BoardTask | null> => {
      const [after] = await loadBoardTasksByIds([before.id]);
      if (!after) return null;
      record({ kind: "update", taskId: before.id, before, after });
      return after;
    },
    [record],
  );

  /** Shows a task made on this board at once, and makes its creation an undoable step. */
  const addCreated = useCallback(
    (saved: SavedTask): BoardTask => {
      const created = boardTaskOfSaved(saved);
      latest.current.update((current) =>
        current.tasks.some((task) => task.id === created.id)
          ? current
          : { ...current, tasks: [...current.tasks, created] },
      );
      record({ kind: "create", task: created });
      return created;
    },
    [record],
  );

  /** A task made in a column (by a card's quick add or the full editor), then an undoable step of the board. */
  const createInColumn = useCallback(
    async (
      projectId: string | null,
      column: string,
      name: string,
      parentId: string | null = null,
      options: ColumnCreateOptions = {},
    ) => {
      const { accountId, userId, data, columns } = latest.current;
      if (!accountId) throw new Error(translate("errors.accountUnavailable"));
      const project = data.projects.find((entry) => entry.id === projectId);
      if (!project) throw new Error(translate("workspace.pickProject"));
      const key = normalizeColumnKey(column);
      const orders = data.tasks
        .filter((task) => normalizeColumnKey(task.status) === key)
        .map((task) => data.states[task.id]?.sort_order ?? task.sort_order);
      const parent = parentId ? data.tasks.find((task) => task.id === parentId) : undefined;
      const baseBranch = project.git_enabled
        ? (parent?.git_branch as string | undefined) || parent?.git_base_branch || project.git_primary_branch || "main"
        : null;
      const assigneeIds = options.assigneeIds ?? (userId ? [userId] : []);
      const saved = await createWithColumnAgent({
        accountId,
        projectId: project.id,
        column: key,
        config: columns.agentMap,
        task: {
          name,
          parent_task_id: parentId,
          create_git_branch: project.git_enabled,
          git_base_branch: baseBranch,
          ...options.task,
          sort_order: nextSortOrder(orders),
        },
        dependencies: options.dependencies,
        assigneeIds,
        agentIds: options.agentIds,
      });
      return addCreated({
        ...saved,
        assignee_ids: (saved.assignee_ids as string[] | undefined) ?? [...assigneeIds],
      });
    },
    [addCreated],
  );

  const removeLocally = (ids: readonly string[]) =>
    latest.current.update((current) => ({ ...current, tasks: current.tasks.filter((task) => !ids.includes(task.id)) }));
  const putBack = (family: readonly BoardTask[]) =>
    latest.current.update((current) => {
      const present = new Set(current.tasks.map((task) => task.id));
      return { ...current, tasks: [...current.tasks, ...family.filter((task) => !present.has(task.id))] };
    });

  /** Archives a task with its descendants; answers the family, for the undo toast. */
  const archiveTask = useCallback(async (taskId: string): Promise<BoardTask[]> => {
    const { accountId, data } = latest.current;
    const task = data.tasks.find((entry) => entry.id === taskId);
    if (!task || !accountId) throw new Error(translate("errors.taskContextMissing"));
    const family = familyOf(task, data.tasks);
    removeLocally(family.map((entry) => entry.id));
    try {
      await archiveFamily(accountId, family);
      return family;
    } catch (failure) {
      putBack(family);
      throw failure;
    }
  }, []);

  const restoreArchivedTask = useCallback(async (family: readonly BoardTask[]) => {
    const { accountId } = latest.current;
    if (!accountId) throw new Error(translate("errors.accountUnavailable"));
    await restoreFamily(accountId, family);
    putBack(family);
  }, []);

  /** Deletes a task with its descendants; answers the deleted copies, for the undo toast. */
  const deleteTask = useCallback(
    async (taskId: string): Promise<BoardTask[]> => {
      const { accountId, data } = latest.current;
      const task = data.tasks.find((entry) => entry.id === taskId);
      if (!task || !accountId) throw new Error(translate("errors.taskContextMissing"));
      const family = structuredClone(familyOf(task, data.tasks));
      removeLocally(family.map((entry) => entry.id));
      try {
        await deleteFamily(accountId, family);
      } catch (failure) {
        putBack(family);
        throw failure;
      }
      record({ kind: "delete", tasks: family });
      return family;
    },
    [record],
  );

  const undoDelete = useCallback(
    async (family: readonly BoardTask[]) => {
      const { accountId } = latest.current;
      if (!accountId) throw new Error(translate("errors.accountUnavailable"));
      putBack(await recreateFamily(accountId, family));
      changeHistory((stacks) => moveDeleteToRedo(stacks, family[0].id));
    },
    [changeHistory],
  );

  const replay = useCallback(
    async (direction: "undo" | "redo") => {
      const taken = direction === "undo" ? takeUndo(readHistory()) : takeRedo(readHistory());
      const accountId = latest.current.accountId;
      if (!taken || !accountId) return;
      replaying.current = true;
      try {
        for (const write of historyWrites(taken.entry, direction)) {
          const outcome = await runHistoryWrite(accountId, write, latest.current.data.tasks);
          latest.current.update((current) => {
            let next = current;
            if (outcome.removed)
              next = { ...next, tasks: next.tasks.filter((task) => !outcome.removed!.includes(task.id)) };
            if (outcome.added) {
              const present = new Set(next.tasks.map((task) => task.id));
              next = { ...next, tasks: [...next.tasks, ...outcome.added.filter((task) => !present.has(task.id))] };
            }
            if (outcome.written)
              next = withTask(next, {
                ...next.tasks.find((task) => task.id === outcome.written!.id)!,
                ...outcome.written,
              });
            if (outcome.positions) next = { ...next, states: { ...next.states, ...outcome.positions } };
            return next;
          });
        }
        changeHistory(() => taken.stacks);
      } catch (failure) {
        toast.error(failureText(failure, "tasks.moveFailed"));
      } finally {
        replaying.current = false;
      }
    },
    [changeHistory, readHistory],
  );

  return {
    pending,
    moveTask,
    moveTasksToColumn,
    createInColumn,
    addCreated,
    recordEdit,
    archiveTask,
    restoreArchivedTask,
    deleteTask,
    undoDelete,
    undo: useCallback(() => replay("undo"), [replay]),
    redo: useCallback(() => replay("redo"), [replay]),
    canUndo: history.undo.length > 0,
    canRedo: history.redo.length > 0,
  };
}
