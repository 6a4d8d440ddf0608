import type { BoardStates, TaskOrderUpdate, TaskRecord } from "@/features/tasks";

export const HISTORY_LIMIT = 50;

/** One undoable step; snapshots are deep copies taken when the step was made. */
export type HistoryEntry =
  | { kind: "create"; task: TaskRecord }
  /** The task first, then its descendants, parents before children. */
  | { kind: "delete"; tasks: TaskRecord[] }
  | { kind: "update"; taskId: string; before: TaskRecord; after: TaskRecord }
  | { kind: "reorder"; before: TaskOrderUpdate[]; after: TaskOrderUpdate[] }
  | {
      kind: "board-move";
      beforeTask: TaskRecord;
      afterTask: TaskRecord;
      beforeBoard: BoardStates;
      afterBoard: BoardStates;
    };

export interface HistoryStacks {
  undo: HistoryEntry[];
  redo: HistoryEntry[];
}

export const EMPTY_HISTORY: HistoryStacks = { undo: [], redo: [] };

/** A new step clears what could be redone; the oldest step goes past the limit. */
export function pushHistory(stacks: HistoryStacks, entry: HistoryEntry): HistoryStacks {
  const undo = [...stacks.undo, structuredClone(entry)];
  return { undo: undo.slice(Math.max(undo.length - HISTORY_LIMIT, 0)), redo: [] };
}

/** The step undo applies, and the stacks once it moved to the redo side. */
export function takeUndo(stacks: HistoryStacks): { entry: HistoryEntry; stacks: HistoryStacks } | null {
  const entry = stacks.undo.at(-1);
  if (!entry) return null;
  return { entry, stacks: { undo: stacks.undo.slice(0, -1), redo: [...stacks.redo, entry] } };
}

export function takeRedo(stacks: HistoryStacks): { entry: HistoryEntry; stacks: HistoryStacks } | null {
  const entry = stacks.redo.at(-1);
  if (!entry) return null;
  return { entry, stacks: { undo: [...stacks.undo, entry], redo: stacks.redo.slice(0, -1) } };
}

/** A task's "delete" step leaves the undo side for the redo side once it was undone by hand. */
export function moveDeleteToRedo(stacks: HistoryStacks, taskId: string): HistoryStacks {
  const index = stacks.undo.findLastIndex((entry) => entry.kind === "delete" && entry.tasks[0]?.id === taskId);
  if (index < 0) return stacks;
  return {
    undo: [...stacks.undo.slice(0, index), ...stacks.undo.slice(index + 1)],
    redo: [...stacks.redo, stacks.undo[index]],
  };
}

/** The writes that replay one side of a step. */
export type HistoryWrite =
  | { op: "delete"; task: TaskRecord }
  | { op: "recreate"; tasks: TaskRecord[] }
  | { op: "write"; task: TaskRecord }
  | { op: "order"; rows: TaskOrderUpdate[] }
  | { op: "positions"; projectId: string; states: BoardStates };

export function historyWrites(entry: HistoryEntry, direction: "undo" | "redo"): HistoryWrite[] {
  const undo = direction === "undo";
  switch (entry.kind) {
    case "create":
      return undo ? [{ op: "delete", task: entry.task }] : [{ op: "recreate", tasks: [entry.task] }];
    case "delete":
      return undo ? [{ op: "recreate", tasks: entry.tasks }] : [{ op: "delete", task: entry.tasks[0] }];
    case "update":
      return [{ op: "write", task: undo ? entry.before : entry.after }];
    case "reorder":
      return [{ op: "order", rows: undo ? entry.before : entry.after }];
    case "board-move": {
      const task = undo ? entry.beforeTask : entry.afterTask;
      return [
        { op: "write", task },
        { op: "positions", projectId: task.project_id, states: undo ? entry.beforeBoard : entry.afterBoard },
      ];
    }
  }
}

/** What a card looked like on the board: its known state, else the column and order it was shown in. */
export interface ShownPosition {
  column: string;
  sortOrder: number;
}

/**
 * The "board-move" step of a move: the task before and after, and for the
 * task and every sibling the position before and after (the returned one,
 * else unchanged).
 */
export function boardMoveEntry(args: {
  beforeTask: TaskRecord;
  afterTask: TaskRecord;
  movedIds: readonly string[];
  known: BoardStates;
  shown: Record<string, ShownPosition>;
  returned: BoardStates;
}): HistoryEntry {
  const beforeBoard: BoardStates = {};
  const afterBoard: BoardStates = {};
  for (const id of new Set([args.beforeTask.id, ...args.movedIds])) {
    const before =
      args.known[id] ?? (args.shown[id] && { column_id: args.shown[id].column, sort_order: args.shown[id].sortOrder });
    if (!before) continue;
    beforeBoard[id] = { ...before };
    afterBoard[id] = { ...(args.returned[id] ?? before) };
  }
  return structuredClone({
    kind: "board-move",
    beforeTask: args.beforeTask,
    afterTask: args.afterTask,
    beforeBoard,
    afterBoard,
  });
}

/** True when a move changed a position or the task's column. */
export function moveChangedSomething(entry: Extract<HistoryEntry, { kind: "board-move" }>): boolean {
  if (entry.beforeTask.status !== entry.afterTask.status) return true;
  return Object.keys(entry.afterBoard).some(
    (id) =>
      entry.afterBoard[id].column_id !== entry.beforeBoard[id]?.column_id ||
      entry.afterBoard[id].sort_order !== entry.beforeBoard[id]?.sort_order,
  );
}
