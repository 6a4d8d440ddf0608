import { describe, expect, it } from "vitest";
import type { TaskRecord } from "@/features/tasks";
import {
  boardMoveEntry,
  EMPTY_HISTORY,
  historyWrites,
  moveChangedSomething,
  moveDeleteToRedo,
  pushHistory,
  takeRedo,
  takeUndo,
  type HistoryEntry,
} from "./history";

const task = (id: string, extra: Partial<TaskRecord> = {}): TaskRecord => ({
  id,
  project_id: "p",
  name: id,
  description: null,
  status: "todo",
  progress: 0,
  color: "#26314e",
  start_date: "2026-01-01",
  end_date: "2026-01-02",
  sort_order: 0,
  parent_task_id: null,
  ...extra,
});

const update = (n: number): HistoryEntry => ({
  kind: "update",
  taskId: "a",
  before: task("a", { name: `v${n}` }),
  after: task("a", { name: `v${n + 1}` }),
});

describe("history stacks", () => {
  it("keeps 50 steps, drops the oldest and clears redo on a new step", () => {
    let stacks = EMPTY_HISTORY;
    for (let n = 1; n <= 51; n += 1) stacks = pushHistory(stacks, update(n));
    expect(stacks.undo).toHaveLength(50);
    expect((stacks.undo[0] as Extract<HistoryEntry, { kind: "update" }>).before.name).toBe("v2");
    const undone = takeUndo(stacks)!;
    expect(undone.stacks.redo).toHaveLength(1);
    expect(takeRedo(undone.stacks)!.stacks.undo).toHaveLength(50);
    expect(pushHistory(undone.stacks, update(99)).redo).toEqual([]);
    expect(takeUndo(EMPTY_HISTORY)).toBeNull();
  });

  it("keeps its own copies of the snapshots", () => {
    const entry = update(1) as Extract<HistoryEntry, { kind: "update" }>;
    const stacks = pushHistory(EMPTY_HISTORY, entry);
    entry.before.name = "changed later";
    expect((stacks.undo[0] as typeof entry).before.name).toBe("v1");
  });

  it("moves a task's delete step to redo when it was undone from its toast", () => {
    const deleted: HistoryEntry = { kind: "delete", tasks: [task("a"), task("child", { parent_task_id: "a" })] };
    const stacks = moveDeleteToRedo(pushHistory(pushHistory(EMPTY_HISTORY, deleted), update(1)), "a");
    expect(stacks.undo.map((entry) => entry.kind)).toEqual(["update"]);
    expect(stacks.redo.map((entry) => entry.kind)).toEqual(["delete"]);
  });
});

describe("history writes", () => {
  it("undoes a create by deleting, a delete by re-creating the whole family, an update by the old snapshot", () => {
    const created = task("a");
    expect(historyWrites({ kind: "create", task: created }, "undo")).toEqual([{ op: "delete", task: created }]);
    expect(historyWrites({ kind: "create", task: created }, "redo")).toEqual([{ op: "recreate", tasks: [created] }]);
    const family = [task("a"), task("b", { parent_task_id: "a" })];
    expect(historyWrites({ kind: "delete", tasks: family }, "undo")).toEqual([{ op: "recreate", tasks: family }]);
    expect(historyWrites({ kind: "delete", tasks: family }, "redo")).toEqual([{ op: "delete", task: family[0] }]);
    expect(historyWrites(update(1), "undo")).toEqual([{ op: "write", task: task("a", { name: "v1" }) }]);
  });

  it("restores both the task fields and every card position a board move changed", () => {
    const entry = boardMoveEntry({
      beforeTask: task("a", { status: "todo", progress: 100 }),
      afterTask: task("a", { status: "done", progress: 100 }),
      movedIds: ["a", "b", "c"],
      known: { a: { column_id: "todo", sort_order: 0 }, b: { column_id: "done", sort_order: 0 } },
      // c had no stored position: the column and order it was shown at stand in.
      shown: { c: { column: "done", sortOrder: 1 } },
      returned: { a: { column_id: "done", sort_order: 1 }, c: { column_id: "done", sort_order: 2 } },
    });
    expect(entry.kind === "board-move" && moveChangedSomething(entry)).toBe(true);
    const [write, positions] = historyWrites(entry, "undo");
    expect(write).toEqual({ op: "write", task: task("a", { status: "todo", progress: 100 }) });
    expect(positions).toEqual({
      op: "positions",
      projectId: "p",
      states: {
        a: { column_id: "todo", sort_order: 0 },
        b: { column_id: "done", sort_order: 0 },
        c: { column_id: "done", sort_order: 1 },
      },
    });
    expect(historyWrites(entry, "redo")[1]).toMatchObject({
      states: { a: { column_id: "done", sort_order: 1 }, b: { column_id: "done", sort_order: 0 } },
    });
  });

  it("sees a move that changed nothing", () => {
    const entry = boardMoveEntry({
      beforeTask: task("a"),
      afterTask: task("a"),
      movedIds: ["a"],
      known: { a: { column_id: "todo", sort_order: 0 } },
      shown: {},
      returned: {},
    });
    expect(entry.kind === "board-move" && moveChangedSomething(entry)).toBe(false);
  });
});
