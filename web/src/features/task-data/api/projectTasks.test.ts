import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeTables, stepArgs, type Answer, type RecordedQuery } from "@/test/fakeBackend";

let rows: Record<string, unknown[]> = {};
let failing: string | null = null;
const tables = fakeTables((query: RecordedQuery): Answer => {
  if (query.table === failing) return { data: null, error: { message: "nope", code: "42501" } };
  const [from] = (stepArgs(query, "range") ?? [0]) as number[];
  return { data: from === 0 ? (rows[query.table] ?? []) : [], error: null };
});

vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: { from: (table: string) => tables.from(table) },
}));

const { loadProjectsTasks, loadProjectBoard, loadArchivedCodeSubtaskParents, withBoardColumns } =
  await import("../index");

const task = (id: string, fields: Record<string, unknown> = {}) => ({
  id,
  project_id: "p1",
  user_id: "creator",
  name: id,
  description: null,
  status: "todo",
  progress: 0,
  color: "#000000",
  start_date: "2026-01-01",
  end_date: "2026-01-02",
  sort_order: 0,
  parent_task_id: null,
  ...fields,
});

beforeEach(() => {
  tables.queries.length = 0;
  failing = null;
  rows = {
    tasks: [
      task("t1", { code: "yes", git_branch: "  feature/t1 ", git_head_commit: "", git_additions: "3" }),
      task("t2", {
        parent_task_id: "t1",
        create_git_branch: true,
        difficulty: "absurd",
        git_changed_files: ["a", "b"],
      }),
    ],
    task_dependencies: [{ id: "d1", task_id: "t2", depends_on_task_id: "t1" }],
    task_assignees: [
      { task_id: "t1", user_id: "u1" },
      { task_id: "t1", user_id: "ghost" },
    ],
    task_agent_assignees: [{ task_id: "t2", agent_id: "a1" }],
    task_tags: [{ task_id: "t2", tag_id: "tag1" }],
    tags: [{ id: "tag1", name: "ui", color: "#112233" }],
    agents: [
      {
        id: "a1",
        name: "Builder",
        avatar: "spark",
        provider: "p",
        model: "m",
        image_provider: "",
        image_model: "",
        agent_skills: [{ skill_id: "s1" }],
      },
    ],
    profiles: [
      { id: "u1", email: "u1@x", full_name: "U One", avatar: null },
      { id: "creator", email: "c@x", full_name: "Creator", avatar: null },
    ],
    task_board_states: [{ task_id: "t2", project_id: "p1", account_id: "acc", column_id: "review", sort_order: 7 }],
  };
});

describe("enriched task reads", () => {
  it("joins dependencies, people, agents with their skills, tags and the creator, and settles the fields", async () => {
    const { data, profiles, error } = await loadProjectsTasks(["p1"]);
    expect(error).toBeNull();
    const [t1, t2] = data;
    expect(t1).toMatchObject({
      code: false,
      create_git_branch: false,
      parent_task_id: null,
      archived_at: null,
      git_branch: "feature/t1",
      git_head_commit: null,
      git_additions: 3,
      assignee_ids: ["u1", "ghost"],
      assignees: [{ id: "u1", full_name: "U One" }],
      created_by: { id: "creator" },
      dependencies: [],
    });
    expect(t2).toMatchObject({
      parent_task_id: "t1",
      create_git_branch: true,
      difficulty: "medium",
      git_changed_files: 2,
      dependencies: ["t1"],
      agent_ids: ["a1"],
      agents: [{ id: "a1", name: "Builder", skill_ids: ["s1"] }],
      tags: [{ id: "tag1", name: "ui" }],
    });
    expect([...profiles.keys()].sort()).toEqual(["creator", "u1"]);
    const taskRead = tables.queries.find((query) => query.table === "tasks")!;
    expect(stepArgs(taskRead, "is")).toEqual(["archived_at", null]);
    expect(taskRead.steps.filter(([step]) => step === "order").map(([, column]) => column)).toEqual([
      "sort_order",
      "id",
    ]);
  });

  it("reads nothing further without projects or tasks", async () => {
    expect(await loadProjectsTasks([])).toEqual({ data: [], profiles: new Map(), error: null });
    expect(tables.queries).toHaveLength(0);
    rows.tasks = [];
    expect((await loadProjectsTasks(["p1"])).data).toEqual([]);
    expect(tables.queries.map((query) => query.table)).toEqual(["tasks"]);
  });

  it.each(["tasks", "task_tags", "agents", "profiles"])(
    "returns the first error (%s) with empty data",
    async (table) => {
      failing = table;
      const result = await loadProjectsTasks(["p1"]);
      expect(result).toEqual({ data: [], profiles: new Map(), error: { message: "nope", code: "42501" } });
    },
  );

  it("places the board's tasks by their stored order and their status column", async () => {
    const { all, board, error } = await loadProjectBoard("p1");
    expect(error).toBeNull();
    expect(board.map((entry) => [entry.id, entry.boardColumn, entry.boardSortOrder])).toEqual([
      ["t1", "todo", 0],
      ["t2", "todo", 7],
    ]);
    expect(all).toHaveLength(2);
    failing = "task_board_states";
    expect(await loadProjectBoard("p1")).toEqual({ all: [], board: [], error: { message: "nope", code: "42501" } });
  });

  it("lists each parent of archived code subtasks once", async () => {
    rows.tasks = [
      { id: "s1", parent_task_id: "p" },
      { id: "s2", parent_task_id: "p" },
      { id: "s3", parent_task_id: "q" },
    ];
    expect(await loadArchivedCodeSubtaskParents(["p1"])).toEqual({ data: ["p", "q"], error: null });
    const read = tables.queries[0];
    expect(stepArgs(read, "eq")).toEqual(["code", true]);
    expect(stepArgs(read, "not")).toEqual(["archived_at", "is", null]);
  });

  it("gives each task its board card's column, else its status column", () => {
    const tasks = [task("a", { status: " Doing " }), task("b")];
    const placed = withBoardColumns(tasks, [{ ...task("b"), boardColumn: "review" }]);
    expect(placed.map((entry) => entry.boardColumn)).toEqual(["doing", "review"]);
  });
});
