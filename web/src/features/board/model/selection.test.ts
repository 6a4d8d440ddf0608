import { describe, expect, it } from "vitest";
import { batchCountLabel } from "./taskFamily";
import { EMPTY_SELECTION, keepVisible, toggleColumnSelected, toggleTaskSelected } from "./selection";

const column = ["a", "b", "c", "d"];

describe("board selection", () => {
  it("toggles a card, then adds the range from the anchor within the column", () => {
    const first = toggleTaskSelected(EMPTY_SELECTION, "b", column, false);
    expect(first).toEqual({ selectedIds: ["b"], multiSelectActive: true, anchorId: "b" });
    expect(toggleTaskSelected(first, "d", column, true).selectedIds).toEqual(["b", "c", "d"]);
    expect(toggleTaskSelected(first, "b", column, false).selectedIds).toEqual([]);
  });

  it("only toggles a range pick in another column than the anchor's", () => {
    const first = toggleTaskSelected(EMPTY_SELECTION, "b", column, false);
    expect(toggleTaskSelected(first, "x", ["x", "y"], true)).toEqual({
      selectedIds: ["b", "x"],
      multiSelectActive: true,
      anchorId: "x",
    });
  });

  it("selects a whole column and, the second time, removes it again", () => {
    const once = toggleColumnSelected(toggleTaskSelected(EMPTY_SELECTION, "z", ["z"], false), column);
    expect(once.selectedIds).toEqual(["z", "a", "b", "c", "d"]);
    expect(once.anchorId).toBe("d");
    expect(toggleColumnSelected(once, column).selectedIds).toEqual(["z"]);
  });

  it("keeps only the cards still shown", () => {
    const state = { selectedIds: ["a", "b", "c"], multiSelectActive: true, anchorId: "b" };
    expect(keepVisible(state, new Set(["c", "a"]))).toEqual({ ...state, selectedIds: ["a", "c"], anchorId: null });
  });

  it("counts a batch with its subtasks", () => {
    const t = (key: string, params?: Record<string, unknown>) => `${key}${JSON.stringify(params ?? {})}`;
    expect(batchCountLabel(t, 1, 0)).toBe("kanban.oneTask{}");
    expect(batchCountLabel(t, 3, 2)).toBe('kanban.manySubtasks{"tasks":"kanban.manyTasks{\\"count\\":3}","count":2}');
  });
});
