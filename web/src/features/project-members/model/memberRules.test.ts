import { describe, expect, it } from "vitest";
import {
  chosenSummary,
  columnPermissionChanges,
  matchingColumns,
  mayMergePrimary,
  mayMoveToColumn,
  needsAiReview,
  withRole,
} from "./memberRules";

const plain = { key: "da_fare", on_enter_action: "none" };
const merge = { key: "rilascio", on_enter_action: "merge" };
const rules = (over: Record<string, unknown> = {}) => ({
  task_approval_required: null,
  task_ai_review_required: null,
  can_merge_primary: null,
  can_move_to_merge: null,
  column_move_permissions: null,
  ...over,
});

describe("mayMoveToColumn", () => {
  it.each([
    ["no stored rules, plain column", rules(), plain, true],
    ["no stored rules, merge column", rules(), merge, true],
    ["merge moves refused", rules({ can_move_to_merge: false }), merge, false],
    ["... plain columns still open", rules({ can_move_to_merge: false }), plain, true],
    [
      "a column entry wins over the merge flag",
      rules({ can_move_to_merge: false, column_move_permissions: { rilascio: true } }),
      merge,
      true,
    ],
    ["a plain column turned off", rules({ column_move_permissions: { da_fare: false } }), plain, false],
    ["an entry for another column does not count", rules({ column_move_permissions: { altro: false } }), plain, true],
  ])("%s", (_label, member, column, allowed) => {
    expect(mayMoveToColumn(member, column)).toBe(allowed);
  });
});

describe("member rules", () => {
  it("reads rules never written as allowed or required", () => {
    expect([mayMergePrimary(rules()), needsAiReview(rules())]).toEqual([true, true]);
    expect([
      mayMergePrimary(rules({ can_merge_primary: false })),
      needsAiReview(rules({ task_ai_review_required: false })),
    ]).toEqual([false, false]);
  });

  it("turning a merge column off changes that column only", () => {
    const columns = [plain, merge, { key: "fatto", on_enter_action: null }];
    expect(columnPermissionChanges(rules(), columns, new Set(["da_fare", "fatto"]))).toEqual([
      { column: "rilascio", allowed: false },
    ]);
    expect(
      columnPermissionChanges(rules({ can_move_to_merge: false }), columns, new Set(["da_fare", "rilascio", "fatto"])),
    ).toEqual([{ column: "rilascio", allowed: true }]);
  });

  it("promoting a second owner demotes the first", () => {
    const members = [
      { id: "a", role: "owner" as const },
      { id: "b", role: "member" as const },
    ];
    expect(withRole(members, "b", "owner")).toEqual([
      { id: "a", role: "member" },
      { id: "b", role: "owner" },
    ]);
  });
});

describe("column multi-select", () => {
  const columns = [
    { key: "da_fare", title: "Da fare" },
    { key: "rilascio", title: "Rilascio" },
    { key: "fatto", title: "Fatto" },
  ];
  it.each([
    ["empty search keeps all", "", ["da_fare", "rilascio", "fatto"]],
    ["title, any case, spaces trimmed", "  FAT ", ["fatto"]],
    ["key matches too", "da_", ["da_fare"]],
    ["nothing matches", "zzz", []],
  ])("%s", (_name, query, keys) => {
    expect(matchingColumns(columns, query).map((column) => column.key)).toEqual(keys);
  });
  it.each([
    [[], ""],
    [["Da fare"], "Da fare"],
    [["Da fare", "Fatto"], "Da fare, Fatto"],
    [["Da fare", "Fatto", "Rilascio", "Test"], "Da fare, Fatto +2"],
  ])("names at most two chosen columns: %j", (titles, summary) => {
    expect(chosenSummary(titles)).toBe(summary);
  });
});
