import { describe, expect, it } from "vitest";
import {
  EMPTY_TASK_FILTERS,
  filterTaskList,
  filtersFromParams,
  paramsWithFilters,
  tagOptionsOf,
  type FilterableTask,
} from "./filters";

const task = (id: string, extra: Partial<FilterableTask> = {}): FilterableTask => ({
  id,
  name: `Task ${id}`,
  taskNumber: Number(id),
  description: null,
  projectId: "p1",
  projectName: "Alfa",
  status: "todo",
  updatedAt: "2026-03-10T09:00:00",
  startDate: "2026-03-01",
  endDate: "2026-03-05",
  assigneeIds: [],
  tagIds: [],
  ...extra,
});

describe("filter URL", () => {
  it("reads the filter's parameters, dropping what is not valid", () => {
    const filters = filtersFromParams(
      new URLSearchParams(
        "q=%20bug%20&tag=t1,t2&tag=t2&project=all,p1,&status=Doing&assignee=unassigned&from=2026-02-30&to=2026-03-31&today=1",
      ),
    );
    expect(filters).toEqual({
      text: "bug",
      projectIds: ["p1"],
      tagIds: ["t1", "t2"],
      status: "doing",
      assigneeId: "unassigned",
      dateFrom: "",
      dateTo: "2026-03-31",
      todayOnly: true,
    });
    expect(filtersFromParams(new URLSearchParams("status=9bad&today=yes"))).toEqual(EMPTY_TASK_FILTERS);
  });

  it("writes only the non-empty parts and leaves other parameters alone", () => {
    const params = paramsWithFilters(new URLSearchParams("task=abc&q=old&tag=x"), {
      ...EMPTY_TASK_FILTERS,
      text: "  nuovo ",
      projectIds: ["p1", "p2"],
      todayOnly: true,
    });
    expect(params.toString()).toBe("task=abc&q=nuovo&project=p1%2Cp2&today=1");
    expect(filtersFromParams(params).projectIds).toEqual(["p1", "p2"]);
  });
});

describe("filterTaskList", () => {
  const tasks = [
    task("12", { name: "Pagina login", assigneeIds: ["u1"], tagIds: ["t1", "t2"] }),
    task("3", { name: "Rilascio 12", description: "Versione", projectId: "p2", projectName: "Beta", status: "done" }),
    task("4", {
      name: "Ultima",
      updatedAt: "2026-03-09T10:00:00",
      startDate: "2026-04-01",
      endDate: "2026-04-02",
      searchPath: ["Epica ÀRIA"],
    }),
  ];
  const ids = (filters: Partial<typeof EMPTY_TASK_FILTERS>) =>
    filterTaskList(tasks, { ...EMPTY_TASK_FILTERS, ...filters }, "2026-03-10").map((entry) => entry.id);

  it.each([
    ["a task number finds that task only", { text: "#12" }, ["12"]],
    ["a number without # is plain text", { text: "12" }, ["3"]],
    ["text runs over description, project name and search path", { text: "beta" }, ["3"]],
    ["Italian lower-casing", { text: "ària" }, ["4"]],
    ["unassigned keeps tasks without people", { assigneeId: "unassigned" }, ["3", "4"]],
    ["a user id keeps that user's tasks", { assigneeId: "u1" }, ["12"]],
    ["every chosen tag must be there", { tagIds: ["t1", "t2"] }, ["12"]],
    ["projects", { projectIds: ["p2"] }, ["3"]],
    ["status", { status: "done" }, ["3"]],
    ["date window: not ending before from", { dateFrom: "2026-03-06" }, ["4"]],
    ["date window: not starting after to", { dateTo: "2026-03-31" }, ["12", "3"]],
    ["only today", { todayOnly: true }, ["12", "3"]],
  ])("%s", (_, filters, expected) => {
    expect(ids(filters)).toEqual(expected);
  });

  it("offers each tag once, by name", () => {
    const options = tagOptionsOf([
      {
        tags: [
          { id: "b", name: "Zeta" },
          { id: "a", name: "àlfa" },
        ],
      },
      { tags: [{ id: "a", name: "àlfa" }] },
      {},
    ]);
    expect(options).toEqual([
      { value: "a", label: "àlfa" },
      { value: "b", label: "Zeta" },
    ]);
  });
});
