import { describe, expect, it } from "vitest";
import {
  batchMoveOrder,
  buildBoardColumnConfig,
  moveRefusal,
  planBoardMove,
  type AccountColumn,
  type MovableTask,
} from "@/features/tasks";
import { frozenPlacements, parseFrozenColumns } from "./frozenColumns";

const column = (key: string, extra: Partial<AccountColumn> = {}): AccountColumn => ({
  id: key,
  account_id: "acc",
  key,
  title: key,
  description: null,
  color: "#8d93a1",
  agent_role: "none",
  notify: false,
  sort_order: 0,
  ...extra,
});

const config = buildBoardColumnConfig([
  column("todo", { agent_role: "queue" }),
  column("doing", { agent_role: "run" }),
  column("ship", { on_enter_action: "merge" }),
  column("done", { agent_role: "done" }),
]);
const columnIds = ["todo", "doing", "ship", "done"];

describe("planBoardMove", () => {
  // Indices are places in the target column's full list of cards, the dragged one included.
  const column3 = ["a", "b", "c"];
  it.each([
    ["own slot", "a", "todo", column3, 0, 0, true],
    ["the slot right below its own", "a", "todo", column3, 1, 0, true],
    ["top card onto the upper half of the last", "a", "todo", column3, 2, 1, false],
    ["top card below the last", "a", "todo", column3, 3, 2, false],
    ["last card to the top", "c", "todo", column3, 0, 0, false],
    ["into an empty column", "a", "done", [], 0, 0, false],
    ["below the last card of a column of three", "x", "todo", column3, 3, 3, false],
    ["onto the second card of another column", "x", "todo", column3, 1, 1, false],
    ["past the end of another column", "x", "todo", column3, 9, 3, false],
  ])("%s", (_, taskId, toColumn, targetIds, targetIndex, index, unchanged) => {
    const fromIds = toColumn === "todo" && column3.includes(taskId) ? column3 : [taskId];
    const fromColumn = fromIds === column3 ? "todo" : "doing";
    const plan = planBoardMove({ taskId, fromColumn, toColumn, fromIds, targetIds, targetIndex });
    expect(plan.index).toBe(index);
    expect(plan.unchanged).toBe(unchanged);
    expect(plan.orderedIds.indexOf(taskId)).toBe(index);
    expect(plan.orderedIds).toHaveLength(new Set([...targetIds, taskId]).size);
  });
});

describe("moveRefusal", () => {
  const me = "user-1";
  const task = (extra: Partial<MovableTask> = {}): MovableTask => ({
    id: "t",
    name: "Task",
    project_id: "p",
    status: "todo",
    assignee_ids: [me],
    agent_ids: [],
    ...extra,
  });
  const capabilities = { agentRuns: false };
  it.each([
    ["a column the board does not have", task(), "gone", "missing-column"],
    ["a move inside its own column", task(), "todo", null],
    ["a plain column", task({ status: "doing" }), "todo", null],
    ["a merge column (its entry step is the merge's own)", task(), "ship", null],
    ["the run column without agents", task(), "doing", null],
    [
      "the run column with agents, not the user's",
      task({ assignee_ids: ["other"], agent_ids: ["ag"] }),
      "doing",
      "not-assigned",
    ],
    [
      "the run column with agents only (the user's)",
      task({ assignee_ids: [], agent_ids: ["ag"] }),
      "doing",
      "run-needs-agent-host",
    ],
  ])("%s", (_, movable, toColumn, code) => {
    const refusal = moveRefusal({ task: movable, toColumn, columnIds, config, userId: me, capabilities });
    expect(refusal?.code ?? null).toBe(code);
  });

  it("lets the run column through once agent runs are there, and refuses with a dependency's reason", () => {
    const agentOnly = task({ assignee_ids: [], agent_ids: ["ag"] });
    expect(
      moveRefusal({
        task: agentOnly,
        toColumn: "doing",
        columnIds,
        config,
        userId: me,
        capabilities: { agentRuns: true },
      }),
    ).toBeNull();
    const waiting = task({ agent_ids: ["ag"], dependencies: ["d1"] });
    const blocker = "«Prima» non è ancora stata eseguita.";
    expect(
      moveRefusal({
        task: waiting,
        toColumn: "doing",
        columnIds,
        config,
        userId: me,
        capabilities,
        dependencyBlocker: blocker,
      }),
    ).toEqual({ code: "dependency-wait", reason: blocker });
  });

  it("moves a batch in board order then name, leaving out tasks already there", () => {
    const tasks = [
      { ...task({ id: "1", name: "B" }), sort_order: 0, boardSortOrder: 2 },
      { ...task({ id: "2", name: "A" }), sort_order: 0, boardSortOrder: 2 },
      { ...task({ id: "3", name: "C" }), sort_order: 0, boardSortOrder: 1 },
      { ...task({ id: "4", name: "D", status: "done" }), sort_order: 0, boardSortOrder: 0 },
    ];
    expect(batchMoveOrder(tasks, ["1", "2", "3", "4"], "done").map((entry) => entry.id)).toEqual(["3", "2", "1"]);
  });
});

describe("frozen columns", () => {
  it("reads only arrays of non-empty strings", () => {
    expect(parseFrozenColumns('["a","b","a"]')).toEqual(["a", "b"]);
    for (const raw of [null, "", "{", '{"a":1}', '["a",""]', "[1]"]) expect(parseFrozenColumns(raw)).toEqual([]);
  });

  it("sticks first-half columns left and the others right, offset by 292 px per frozen neighbour", () => {
    const keys = ["a", "b", "c", "d", "e"];
    expect(frozenPlacements(keys, ["a", "b", "d", "e"])).toEqual({
      a: { side: "left", offset: 0 },
      b: { side: "left", offset: 292 },
      e: { side: "right", offset: 0 },
      d: { side: "right", offset: 292 },
    });
    expect(frozenPlacements(keys, ["c"])).toEqual({ c: { side: "left", offset: 0 } });
  });
});
