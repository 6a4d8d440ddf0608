import { describe, expect, it } from "vitest";
import type { GanttSourceTask } from "./chartTasks";
import { planRowReorder } from "./reorder";

function task(id: string, sort_order: number, parent_task_id: string | null = null): GanttSourceTask {
  return {
    id,
    name: id,
    color: "#26314e",
    status: "todo",
    start_date: "2026-01-01",
    end_date: "2026-01-01",
    progress: 0,
    sort_order,
    parent_task_id,
  };
}

const tasks = [task("a", 0), task("b", 1), task("c", 2), task("a1", 0, "a"), task("a2", 1, "a")];

describe("row reorder", () => {
  it("puts the dragged row after the target moving down and before it moving up, renumbering the siblings", () => {
    expect(planRowReorder(tasks, "a", "b", true)?.after).toEqual([
      { id: "b", sort_order: 0, parent_task_id: null },
      { id: "a", sort_order: 1, parent_task_id: null },
      { id: "c", sort_order: 2, parent_task_id: null },
    ]);
    expect(planRowReorder(tasks, "c", "a", false)?.after.map((row) => row.id)).toEqual(["c", "a", "b"]);
  });

  it("makes the dragged task a sibling of a target under another parent, and keeps the old orders for undo", () => {
    const plan = planRowReorder(tasks, "c", "a1", false)!;
    expect(plan.after).toEqual([
      { id: "c", sort_order: 0, parent_task_id: "a" },
      { id: "a1", sort_order: 1, parent_task_id: "a" },
      { id: "a2", sort_order: 2, parent_task_id: "a" },
    ]);
    expect(plan.before.find((row) => row.id === "c")).toEqual({ id: "c", sort_order: 2, parent_task_id: null });
  });

  it("refuses a drop onto the task's own subtree, onto itself, and a drop that changes nothing", () => {
    expect(planRowReorder(tasks, "a", "a1", true)).toBeNull();
    expect(planRowReorder([...tasks, task("a1x", 0, "a1")], "a", "a1x", true)).toBeNull();
    expect(planRowReorder(tasks, "a", "a", true)).toBeNull();
    expect(planRowReorder(tasks, "a", "b", false)).toBeNull();
  });
});
