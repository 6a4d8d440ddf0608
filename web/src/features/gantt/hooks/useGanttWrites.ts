// The Gantt page's write path: date changes saved 800 ms after the last one
// with a save state to show, row reorders, and an undo history of both and
// of the tasks made on the page.
import { useCallback, useEffect, useRef, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import { toast } from "@/features/toasts";
import {
  historyWrites,
  projectHistoryKey,
  pushHistory,
  runHistoryWrite,
  takeRedo,
  takeUndo,
  useSharedHistory,
  type HistoryEntry,
} from "@/features/board";
import { updateTaskAtomic, updateTasksOrderAtomic, type TaskOrderUpdate, type TaskRecord } from "@/features/tasks";
import { planRowReorder } from "../model/reorder";

export const PERSIST_DELAY_MS = 800;
export const SAVED_SHOWN_MS = 2_000;

export type SaveStatus = "saving" | "saved" | "error" | null;

export interface GanttWritesArgs<T extends TaskRecord> {
  accountId: string | null;
  projectId: string;
  tasks: readonly T[];
  /** Changes the page's tasks at once (the optimistic view of a write). */
  patchTasks(change: (tasks: T[]) => T[]): void;
}

interface PendingSave<T> {
  taskId: string;
  /** The task as it was saved before the first of the changes waiting. */
  before: T;
  timer: ReturnType<typeof setTimeout>;
}

type Dates = Pick<TaskRecord, "start_date" | "end_date" | "progress">;

function datesOf(task: Dates): Dates {
  return { start_date: task.start_date, end_date: task.end_date, progress: task.progress };
}

function withDates<T extends TaskRecord>(tasks: T[], taskId: string, dates: Dates): T[] {
  return tasks.map((task) => (task.id === taskId ? { ...task, ...dates } : task));
}

function withOrders<T extends TaskRecord>(tasks: T[], rows: readonly TaskOrderUpdate[]): T[] {
  const byId = new Map(rows.map((row) => [row.id, row]));
  return tasks.map((task) => {
    const row = byId.get(task.id);
    return row ? { ...task, sort_order: row.sort_order, parent_task_id: row.parent_task_id } : task;
  });
}

/**
 * A step replayed as the board replays it: a creation (undo deletes the
 * task with any subtasks made under it since), a deletion, an edit (the
 * whole task written back), a move on the board; the page's tasks follow
 * what the writes did.
 */
async function replayAsBoard<T extends TaskRecord>(
  accountId: string,
  entry: HistoryEntry,
  direction: "undo" | "redo",
  args: GanttWritesArgs<T>,
) {
  for (const write of historyWrites(entry, direction)) {
    // The page's tasks are the board's tasks, with the lists a family write reads.
    const outcome = await runHistoryWrite(
      accountId,
      write,
      args.tasks as unknown as Parameters<typeof runHistoryWrite>[2],
    );
    const removed = new Set(outcome.removed ?? []);
    const added = (outcome.added ?? []) as unknown as T[];
    const written = outcome.written as unknown as T | undefined;
    args.patchTasks((tasks) => {
      const kept = tasks
        .filter((task) => !removed.has(task.id))
        .map((task) => (written && task.id === written.id ? { ...task, ...written } : task));
      const present = new Set(kept.map((task) => task.id));
      return [...kept, ...added.filter((task) => !present.has(task.id))];
    });
  }
}

export function useGanttWrites<T extends TaskRecord>(args: GanttWritesArgs<T>) {
  const latest = useRef(args);
  latest.current = args;
  const pending = useRef<PendingSave<T> | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [saveStatus, setSaveStatus] = useState<SaveStatus>(null);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The project's history, which its board shares: a step made there is undone here too.
  const { history, change: changeHistory, read: readHistory } = useSharedHistory(projectHistoryKey(args.projectId));

  const showStatus = useCallback((status: SaveStatus) => {
    if (savedTimer.current) clearTimeout(savedTimer.current);
    savedTimer.current = status === "saved" ? setTimeout(() => setSaveStatus(null), SAVED_SHOWN_MS) : null;
    setSaveStatus(status);
  }, []);

  const current = (taskId: string) => latest.current.tasks.find((task) => task.id === taskId);

  /** Takes the waiting change off its timer; answers it with the task as shown now. */
  const takePending = () => {
    const waitingSave = pending.current;
    if (!waitingSave) return null;
    clearTimeout(waitingSave.timer);
    pending.current = null;
    setWaiting(false);
    const shown = current(waitingSave.taskId);
    return shown ? { before: waitingSave.before, after: structuredClone(shown) } : null;
  };

  const persist = useCallback(async () => {
    const change = takePending();
    const { accountId, projectId } = latest.current;
    if (!change) return;
    if (!accountId) {
      showStatus("error");
      return;
    }
    showStatus("saving");
    try {
      await updateTaskAtomic({ accountId, projectId, taskId: change.after.id, updates: datesOf(change.after) });
      changeHistory((stacks) =>
        pushHistory(stacks, { kind: "update", taskId: change.after.id, before: change.before, after: change.after }),
      );
      showStatus("saved");
    } catch (failure) {
      console.error("Saving the task's dates failed:", failure);
      latest.current.patchTasks((tasks) => withDates(tasks, change.before.id, datesOf(change.before)));
      showStatus("error");
    }
  }, [changeHistory, showStatus]);

  /** A bar moved or resized: shown at once, saved once the changes stop. */
  const changeDates = useCallback(
    (taskId: string, dates: Dates) => {
      const task = current(taskId);
      if (!task) return;
      if (pending.current && pending.current.taskId !== taskId) void persist();
      const before = pending.current?.before ?? structuredClone(task);
      if (pending.current) clearTimeout(pending.current.timer);
      latest.current.patchTasks((tasks) => withDates(tasks, taskId, dates));
      pending.current = { taskId, before, timer: setTimeout(() => void persist(), PERSIST_DELAY_MS) };
      setWaiting(true);
    },

    [persist],
  );

  // A change still waiting when the page goes is saved, not dropped.
  useEffect(() => () => void persist(), [persist]);

  /** A change still waiting becomes a step of its own, so undo takes it back and nothing is lost. */
  const settlePending = () => {
    const change = takePending();
    if (change) {
      changeHistory((stacks) =>
        pushHistory(stacks, { kind: "update", taskId: change.after.id, before: change.before, after: change.after }),
      );
    }
  };

  const replay = useCallback(
    async (direction: "undo" | "redo") => {
      settlePending();
      const taken = direction === "undo" ? takeUndo(readHistory()) : takeRedo(readHistory());
      const { accountId, projectId, patchTasks } = latest.current;
      if (!taken || !accountId) return;
      const entry = taken.entry;
      const prefix = direction === "undo" ? "gantt.undo" : "gantt.redo";
      try {
        if (entry.kind === "reorder") {
          const rows = direction === "undo" ? entry.before : entry.after;
          await updateTasksOrderAtomic(accountId, projectId, rows);
          patchTasks((tasks) => withOrders(tasks, rows));
        } else {
          await replayAsBoard(accountId, entry, direction, latest.current);
        }
        changeHistory(() => taken.stacks);
        toast.success(translate(`${prefix}Success`));
      } catch (failure) {
        console.error(`Gantt ${direction} failed:`, failure);
        toast.error(translate(`${prefix}Failed`));
      }
    },

    [changeHistory, readHistory],
  );

  /** A row dropped on another: the dragged task joins the target's siblings next to it. */
  const reorder = useCallback(
    async (draggedId: string, targetId: string, movingDown: boolean) => {
      await persist();
      const { accountId, projectId, tasks, patchTasks } = latest.current;
      const plan = planRowReorder(tasks, draggedId, targetId, movingDown);
      if (!plan || !accountId) return;
      patchTasks((shown) => withOrders(shown, plan.after));
      try {
        await updateTasksOrderAtomic(accountId, projectId, plan.after);
        changeHistory((stacks) => pushHistory(stacks, { kind: "reorder", before: plan.before, after: plan.after }));
      } catch (failure) {
        console.error("Reordering the tasks failed:", failure);
        patchTasks((shown) => withOrders(shown, plan.before));
        toast.error(translate("errors.reorderTasks"));
      }
    },
    [persist, changeHistory],
  );

  /** A task made on the page: shown at once, and its creation an undoable step. */
  const addCreated = useCallback(
    (task: T) => {
      latest.current.patchTasks((tasks) => (tasks.some((entry) => entry.id === task.id) ? tasks : [...tasks, task]));
      changeHistory((stacks) => pushHistory(stacks, { kind: "create", task }));
    },
    [changeHistory],
  );

  return {
    saveStatus,
    changeDates,
    reorder,
    addCreated,
    undo: useCallback(() => replay("undo"), [replay]),
    redo: useCallback(() => replay("redo"), [replay]),
    canUndo: history.undo.length > 0 || waiting,
    canRedo: history.redo.length > 0 && !waiting,
  };
}
