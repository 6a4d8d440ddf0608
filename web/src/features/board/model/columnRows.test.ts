import { describe, expect, it } from "vitest";
import {
  columnRows,
  expandedAbove,
  familyParentIds,
  toggleCompact,
  toggleFamily,
  type ColumnRow,
  type FamilyTask,
} from "./columnRows";

const TODAY = "2026-03-10";
type Card = FamilyTask & { updated_at: string };

function task(id: string, parent: string | null = null, updated = `${TODAY}T10:00:00`): Card {
  return { id, name: id.toUpperCase(), status: "todo", parent_task_id: parent, updated_at: updated };
}

/** Rows as short strings: "card:b@1" is card b at depth 1, "ctx:p@0+" a collapsed context row. */
function shape(rows: ColumnRow<Card>[]): string[] {
  return rows.map((row) => {
    if (row.kind === "heading") return `heading:${row.key}`;
    if (row.kind === "placeholder") return "placeholder";
    const kind = row.kind === "card" ? "card" : "ctx";
    return `${kind}:${row.task.id}@${row.depth}${row.collapsed ? "+" : ""}`;
  });
}

function rowsOf(
  cards: Card[],
  options: { others?: Card[]; collapsed?: string[]; placeholderAt?: number | null } = {},
): string[] {
  const catalog = new Map([...cards, ...(options.others ?? [])].map((entry) => [entry.id, entry]));
  return shape(
    columnRows(cards, {
      today: TODAY,
      placeholderAt: options.placeholderAt ?? null,
      catalog,
      collapsed: new Set(options.collapsed),
    }),
  );
}

describe("task families in a column", () => {
  it.each([
    {
      name: "a child is drawn below its parent card, families keep the column's order",
      cards: [task("a"), task("b", "c"), task("c")],
      expected: ["card:a@0", "card:c@0", "card:b@1"],
    },
    {
      name: "a parent that is not a card here is a context row above its children",
      cards: [task("a", "p"), task("b"), task("c", "p")],
      others: [task("p")],
      expected: ["ctx:p@0", "card:a@1", "card:c@1", "card:b@0"],
    },
    {
      name: "the whole chain of ancestors is added and nesting stops indenting at depth 2",
      cards: [task("d", "c")],
      others: [task("a"), task("b", "a"), task("c", "b")],
      expected: ["ctx:a@0", "ctx:b@1", "ctx:c@2", "card:d@2"],
    },
    {
      name: "a ring of parents shows every card once",
      cards: [task("a", "b"), task("b", "a")],
      expected: ["card:b@0", "card:a@1"],
    },
    {
      name: "a parent missing from the board leaves its child at the top",
      cards: [task("a", "gone")],
      expected: ["card:a@0"],
    },
    {
      name: "a parent in an older period than its child is a context row in the child's period",
      cards: [task("a"), task("b", "a", "2026-03-09T10:00:00")],
      expected: ["heading:h:today", "card:a@0", "heading:h:yesterday", "ctx:a@0", "card:b@1"],
    },
  ])("$name", ({ cards, others, expected }) => {
    expect(rowsOf(cards, { others })).toEqual(expected);
  });

  it("hides the descendants of a collapsed parent, card or context row", () => {
    const cards = [task("a", "p"), task("b", "a"), task("c")];
    expect(rowsOf(cards, { others: [task("p")], collapsed: ["a"] })).toEqual(["ctx:p@0", "card:a@1+", "card:c@0"]);
    expect(rowsOf(cards, { others: [task("p")], collapsed: ["p"] })).toEqual(["ctx:p@0+", "card:c@0"]);
    // A collapsed task without children here has nothing to fold.
    expect(rowsOf(cards, { others: [task("p")], collapsed: ["c"] })).toContain("card:c@0");
  });

  it("keeps the drop placeholder visible when its card is folded away", () => {
    const cards = [task("a"), task("b", "a"), task("c")];
    expect(rowsOf(cards, { placeholderAt: 1 })).toEqual(["card:a@0", "placeholder", "card:b@1", "card:c@0"]);
    expect(rowsOf(cards, { placeholderAt: 1, collapsed: ["a"] })).toEqual(["card:a@0+", "placeholder", "card:c@0"]);
    expect(rowsOf(cards, { placeholderAt: 3 })).toEqual(["card:a@0", "card:b@1", "card:c@0", "placeholder"]);
  });
});

describe("folding families", () => {
  const catalog = new Map([task("a"), task("b", "a"), task("c", "b"), task("d")].map((entry) => [entry.id, entry]));

  it("selecting a task opens the families above it and leaves the others folded", () => {
    const collapsed = new Set(["a", "b", "d"]);
    expect([...expandedAbove(collapsed, "c", catalog)]).toEqual(["d"]);
    expect(expandedAbove(collapsed, "d", catalog)).toBe(collapsed);
  });

  it("compact mode folds every parent and gives back the previous set when it ends", () => {
    const start = { collapsed: new Set(["b"]), beforeCompact: null };
    const compact = toggleCompact(start, familyParentIds(catalog.values()));
    expect([...compact.collapsed].sort()).toEqual(["a", "b"]);
    const opened = toggleFamily(compact, "a");
    expect([...opened.collapsed]).toEqual(["b"]);
    expect(toggleCompact(opened, new Set()).collapsed).toBe(start.collapsed);
    expect(toggleCompact(opened, new Set()).beforeCompact).toBeNull();
  });
});
