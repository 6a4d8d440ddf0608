import { describe, expect, it } from "vitest";
import {
  assignBoard,
  boardsOfWindow,
  boardWindowOwner,
  GLOBAL_BOARD,
  heartbeat,
  parseBoardWindowsState,
  projectBoard,
  releaseWindow,
  reorderTabs,
  reserveWindow,
  rollBackWindow,
  WINDOW_LIVE_MS,
  type BoardWindowsState,
} from "./boardWindowsState";

const NOW = 1_000_000_000;
const cantiere = projectBoard("p1", "Cantiere");
const orto = projectBoard("p2", "");

function withWindow(extra: Partial<BoardWindowsState["windows"][string]> = {}): BoardWindowsState {
  return {
    windows: { "board-a": { title: "Cantiere", seen: NOW - 1_000, ready: true, ...extra } },
    boards: { p1: { ...cantiere, owner: "board-a" }, global: { ...GLOBAL_BOARD, owner: "main" } },
  };
}

describe("who shows a board", () => {
  it.each([
    { name: "a live window keeps its board", state: withWindow(), owner: "board-a" },
    { name: "a window silent for 120 s loses it", state: withWindow({ seen: NOW - WINDOW_LIVE_MS }), owner: "main" },
    { name: "a window still being made does not draw it", state: withWindow({ ready: false }), owner: "main" },
    { name: "a board owned by a window that is gone", state: { ...withWindow(), windows: {} }, owner: "main" },
    { name: "a board never torn off", state: parseBoardWindowsState("not json"), owner: "main" },
  ])("$name", ({ state, owner }) => {
    expect(boardWindowOwner(state, "p1", NOW)).toBe(owner);
  });

  it("lists a window's boards in its tab order, the unlisted ones last", () => {
    const state = assignBoard(
      assignBoard(withWindow({ tabOrder: ["p2", "p1"] }), orto, "board-a", NOW),
      GLOBAL_BOARD,
      "board-a",
      NOW,
    );
    expect(boardsOfWindow(state, "board-a", NOW).map((board) => board.id)).toEqual(["p2", "p1", "global"]);
    expect(orto.title).toBe("Board progetto");
  });
});

describe("changing the board windows", () => {
  it("a board handed to the main window is shown there and counted", () => {
    const once = assignBoard(withWindow(), cantiere, "main", NOW);
    const twice = assignBoard(once, cantiere, "main", NOW);
    expect(twice.boards.p1.owner).toBe("main");
    expect(twice.windows.main).toMatchObject({ title: "Finestra principale", activeBoardId: "p1", activation: 2 });
  });

  it("a window that goes gives every board back to the main window", () => {
    const state = releaseWindow(withWindow(), "board-a");
    expect(state.windows).toEqual({});
    expect(state.boards.p1.owner).toBe("main");
    expect(state.boards.global.owner).toBe("main");
  });

  it("a window that could not be made leaves the board as it was", () => {
    const before = withWindow();
    const reserved = reserveWindow(before, "board-b", cantiere, NOW);
    expect(boardWindowOwner(reserved, "p1", NOW)).toBe("main");
    expect(rollBackWindow(reserved, "board-b", "p1", before.boards.p1)).toEqual(before);
    const first = reserveWindow(parseBoardWindowsState(null), "board-b", cantiere, NOW);
    expect(rollBackWindow(first, "board-b", "p1", undefined)).toEqual({ windows: {}, boards: {} });
  });

  it("a heartbeat names the window after its boards and records where it is", () => {
    const bounds = { x: 10, y: 20, width: 1280, height: 800 };
    const state = heartbeat(assignBoard(withWindow(), GLOBAL_BOARD, "board-a", NOW), "board-a", NOW, bounds);
    expect(state.windows["board-a"]).toMatchObject({ title: "Cantiere · Board globale", seen: NOW, bounds });
  });
});

describe("reordering a window's tabs", () => {
  const three = assignBoard(assignBoard(withWindow(), orto, "board-a", NOW), GLOBAL_BOARD, "board-a", NOW);
  it.each([
    { name: "before another tab", dragged: "global", before: "p1", order: ["global", "p1", "p2"] },
    { name: "last without a tab right of the point", dragged: "p1", before: null, order: ["global", "p2", "p1"] },
  ])("$name", ({ dragged, before, order }) => {
    expect(reorderTabs(three, "board-a", dragged, before, NOW).windows["board-a"].tabOrder).toEqual(order);
  });

  it("keeps only boards the window owns and leaves a window without the board alone", () => {
    const stale = {
      ...three,
      windows: { ...three.windows, "board-a": { ...three.windows["board-a"], tabOrder: ["gone", "p2"] } },
    };
    expect(reorderTabs(stale, "board-a", "p1", "p2", NOW).windows["board-a"].tabOrder).toEqual(["p1", "p2", "global"]);
    const given = assignBoard(three, cantiere, "main", NOW);
    expect(reorderTabs(given, "board-a", "p1", null, NOW)).toBe(given);
    expect(reorderTabs(three, "board-b", "p1", null, NOW)).toBe(three);
  });
});
