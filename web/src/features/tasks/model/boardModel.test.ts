import { describe, expect, it } from "vitest";
import { boardDropIndex, groupTasksByColumn, parentTaskIds, progressForColumn } from "./boardRules";
import { isValidMergeTargetBranch } from "./branchName";
import { colorForName, colorForTagName, TASK_COLORS } from "./colors";
import { buildBoardColumnConfig, columnAgentRole, type AccountColumn } from "./columnConfig";
import { columnOrderAfterMove, columnSaveArgs } from "./columnDraft";
import { columnKeyFromTitle } from "./columnKey";
import { taskWritePayload } from "./taskPayload";

function column(key: string, fields: Partial<AccountColumn> = {}): AccountColumn {
  return {
    id: `id-${key}`,
    account_id: "acc",
    key,
    title: key,
    description: null,
    color: "#8d93a1",
    agent_role: "none",
    notify: false,
    sort_order: 0,
    ...fields,
  };
}

const config = buildBoardColumnConfig([
  column("todo"),
  column("doing", { agent_role: "run" }),
  column("doing_too", { agent_role: "run" }),
  column("check", { agent_role: "review" }),
  column("done", { agent_role: "done", on_enter_action: "merge", merge_target_branch: "release" }),
  column("broken", { agent_role: "error" }),
]);

describe("board column config", () => {
  it("takes the first column of a role and keeps every merge column's target", () => {
    expect(config.run).toBe("doing");
    expect(config.mergeByKey.done).toEqual({ targetBranch: "release", deleteSource: false });
    expect(columnAgentRole(config, "  DOING_TOO ")).toBe("run");
    expect(columnAgentRole(config, "unknown")).toBe("none");
  });
});

describe("progressForColumn", () => {
  it.each([
    ["done", 35, 100],
    ["check", 35, 80],
    ["doing", 35, 10],
    ["broken", 4, 10],
    ["broken", 35, 35],
    ["todo", 100, 0],
    ["todo", 35, 35],
  ])("entering %s with %i gives %i", (key, current, expected) => {
    expect(progressForColumn(config, key, current)).toBe(expected);
  });
});

describe("columnKeyFromTitle", () => {
  it.each([
    ["Nuova colonna", [], "nuova_colonna"],
    ["Nuova colonna", ["nuova_colonna"], "nuova_colonna_2"],
    ["Nuova colonna", ["nuova_colonna", "nuova_colonna_2"], "nuova_colonna_3"],
    ["123", [], "c_123"],
    ["2024", ["c_2024"], "c_2024_2"],
    ["Già fatto", [], "gia_fatto"],
    ["Gia fatto!", ["gia_fatto"], "gia_fatto_2"],
    ["!!!", [], "colonna"],
  ])("%s with %j taken gives %s", (title, taken, expected) => {
    expect(columnKeyFromTitle(title, taken)).toBe(expected);
  });

  it("stays within 63 characters once a suffix is added", () => {
    const title = "9".repeat(80);
    const first = columnKeyFromTitle(title, []);
    const second = columnKeyFromTitle(title, [first]);
    expect(first).toBe(`c_${"9".repeat(48)}`);
    expect(second.length).toBeLessThanOrEqual(63);
    expect(second.endsWith("_2")).toBe(true);
  });
});

describe("merge target branch rule", () => {
  it.each(["main", "release/2.0", "feature_x-1"])("accepts %s", (name) => {
    expect(isValidMergeTargetBranch(name)).toBe(true);
  });
  it.each(["origin/x", "refs/heads/x", "-x", "HEAD", "a..b", "a/.b", "x.lock", "a.", "a//b", "a b", "x".repeat(201)])(
    "refuses %s",
    (name) => {
      expect(isValidMergeTargetBranch(name)).toBe(false);
    },
  );
});

describe("columnSaveArgs", () => {
  const columns = [
    column("todo", { id: "c1", title: "Da fare" }),
    column("nuova_colonna", { id: "c2", title: "Nuova colonna" }),
  ];
  const draft = {
    title: "  Revisione   finale ",
    color: "#ABCDEF",
    agentRole: "review",
    notify: true,
    onEnterAction: "none",
  };

  it("shapes a new column: collapsed title, lower-case colour, a fresh key, no merge fields", () => {
    const result = columnSaveArgs(
      "acc",
      null,
      { ...draft, mergeTargetBranch: "ignored", mergeDeleteSource: true },
      columns,
    );
    expect(result).toEqual({
      ok: true,
      args: {
        p_account_id: "acc",
        p_column_id: null,
        p_key: "revisione_finale",
        p_title: "Revisione finale",
        p_description: null,
        p_color: "#abcdef",
        p_agent_role: "review",
        p_notify: true,
        p_on_enter_action: "none",
        p_merge_target_branch: null,
        p_merge_delete_source: false,
      },
    });
  });

  it("keeps an edited column's key and lets it keep its own title", () => {
    const result = columnSaveArgs("acc", "c1", { ...draft, title: "da FARE" }, columns);
    expect(result.ok && result.args.p_key).toBeNull();
  });

  it.each([
    [{ title: "   " }, "columns.titleLength"],
    [{ title: "x".repeat(41) }, "columns.titleLength"],
    [{ color: "#abc" }, "columns.colorInvalid"],
    [{ onEnterAction: "merge", mergeTargetBranch: "origin/main" }, "account.mergeBranchInvalid"],
    [{ title: "NUOVA colonna" }, "columns.titleTaken"],
  ])("refuses %j with %s", (change, error) => {
    expect(columnSaveArgs("acc", null, { ...draft, ...change }, columns)).toEqual({ ok: false, error });
  });

  it("sends a merge column's target and delete flag, an empty target as null", () => {
    const merge = columnSaveArgs(
      "acc",
      null,
      { ...draft, onEnterAction: "merge", mergeTargetBranch: " ", mergeDeleteSource: true },
      columns,
    );
    expect(merge.ok && [merge.args.p_merge_target_branch, merge.args.p_merge_delete_source]).toEqual([null, true]);
  });

  it("moves a column by swapping with its neighbour, not past either end", () => {
    expect(columnOrderAfterMove(["a", "b", "c"], "b", 1)).toEqual(["a", "c", "b"]);
    expect(columnOrderAfterMove(["a", "b", "c"], "a", -1)).toBeNull();
    expect(columnOrderAfterMove(["a", "b", "c"], "x", 1)).toBeNull();
  });
});

describe("board placement", () => {
  it.each([
    // same column, moved down onto a card: the card's slot minus the one the dragged card left
    [{ fromColumn: "a", toColumn: "a", fromIndex: 0, toIndex: 2, toCount: 3, droppedOnCard: true }, 1],
    [{ fromColumn: "a", toColumn: "a", fromIndex: 2, toIndex: 0, toCount: 3, droppedOnCard: true }, 0],
    [{ fromColumn: "a", toColumn: "a", fromIndex: 0, toIndex: 0, toCount: 3, droppedOnCard: false }, 2],
    [{ fromColumn: "a", toColumn: "b", fromIndex: 0, toIndex: 1, toCount: 2, droppedOnCard: true }, 1],
    [{ fromColumn: "a", toColumn: "b", fromIndex: 0, toIndex: 0, toCount: 2, droppedOnCard: false }, 2],
    [{ fromColumn: "a", toColumn: "b", fromIndex: 0, toIndex: 9, toCount: 0, droppedOnCard: true }, 0],
  ])("boardDropIndex %j is %i", (place, expected) => {
    expect(boardDropIndex(place)).toBe(expected);
  });

  it("groups cards by status in board order and shows the approval column only when used", () => {
    const tasks = [
      { id: "b", status: "todo", sort_order: 1, boardSortOrder: 0, created_at: "2026-01-02" },
      { id: "a", status: "TODO", sort_order: 0, boardSortOrder: 0, created_at: "2026-01-02" },
      { id: "c", status: "todo", sort_order: 0, created_at: "2026-01-03" },
      { id: "w", status: "awaiting_approval", sort_order: 0 },
      { id: "x", status: "gone", sort_order: 0 },
    ];
    const grouped = groupTasksByColumn(tasks, ["todo", "done"]);
    expect(grouped.columns).toEqual(["todo", "done", "awaiting_approval"]);
    expect(grouped.byColumn.todo.map((task) => task.id)).toEqual(["a", "c", "b"]);
    expect(groupTasksByColumn(tasks.slice(0, 3), ["todo"]).columns).toEqual(["todo"]);
  });

  it("climbs to the top-level ancestors of unarchived subtasks, ending at cycles and missing parents", () => {
    const tasks = [
      { id: "root", parent_task_id: null },
      { id: "mid", parent_task_id: "root" },
      { id: "leaf", parent_task_id: "mid" },
      { id: "old", parent_task_id: "other", archived_at: "2026-01-01" },
      { id: "other", parent_task_id: null },
      { id: "loop1", parent_task_id: "loop2" },
      { id: "loop2", parent_task_id: "loop1" },
      { id: "orphan", parent_task_id: "missing" },
    ];
    expect([...parentTaskIds(tasks)].sort()).toEqual(["loop1", "loop2", "root"]);
  });
});

describe("task payload and colours", () => {
  it("fills the defaults and keeps only strict true for the flags", () => {
    const payload = taskWritePayload({
      name: "T",
      start_date: "2026-01-01",
      end_date: "2026-01-02",
      color: TASK_COLORS[2],
      status: "todo",
      progress: 0,
      sort_order: 3,
      code: "true",
      create_git_branch: true,
      difficulty: "extreme",
    });
    expect(payload).toMatchObject({
      review_checklist: [],
      review_notes: "",
      description: null,
      parent_task_id: null,
      code: false,
      create_git_branch: true,
      git_base_branch: null,
      difficulty: "medium",
    });
  });

  it("gives a name one stable palette colour, tags ignoring case and spacing", () => {
    expect(TASK_COLORS).toContain(colorForName("Progetto Alfa"));
    expect(colorForName("")).toBe(TASK_COLORS[0]);
    expect(colorForTagName("  Bug   Fix ")).toBe(colorForTagName("bug fix"));
  });
});
