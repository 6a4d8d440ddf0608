import { describe, expect, it } from "vitest";
import { queryForView, viewOfPath } from "./projectViews";

describe("project views", () => {
  it.each([
    ["/projects/p1", "kanban"],
    ["/projects/p1/overview", "project"],
    ["/projects/p1/gantt", "gantt"],
    ["/projects/p1/plan", "plan"],
    ["/kanban", "kanban"],
    ["/gantt", "gantt"],
    ["/projects/p1/git", null],
  ])("%s shows %s", (path, view) => {
    expect(viewOfPath(path)).toBe(view);
  });

  it("keeps the task parameters only between board and Gantt", () => {
    const query = "?task=t1&comment=c1&filter=x";
    expect(queryForView(query, "kanban", "gantt")).toBe(query);
    expect(queryForView(query, "kanban", "plan")).toBe("?filter=x");
    expect(queryForView("?task=t1", "kanban", "project")).toBe("");
  });
});
