import { describe, expect, it } from "vitest";
import { avatarStrip, cardColours, peopleAvatarSize } from "./cards";
import {
  APPEND_CELL,
  cellsProblem,
  DUPLICATE_CELLS,
  moveCell,
  neighbourCell,
  parseCells,
  placeContent,
  reconcileCells,
  type GridCell,
} from "./grid";
import { advancePomodoro, DEFAULT_POMODORO, formatClock, pausePomodoro, startPomodoro } from "./pomodoro";

const room = (id: string): GridCell => ({ id: `room:${id}`, content: { kind: "room", id }, width: 1, height: 1 });
const widget = (id: string): GridCell => ({ id: `widget:${id}`, content: { kind: "widget", id }, width: 1, height: 1 });
const empty = (id: string): GridCell => ({ id, content: null, width: 1, height: 1 });
const shown = (cells: GridCell[]) => cells.map((cell) => `${cell.id}=${cell.content?.id ?? "-"}`);

describe("the personal grid", () => {
  it("refuses cells that repeat a room, an id or break a span, and reads a broken document as none", () => {
    expect(cellsProblem([room("a"), { ...room("a"), id: "other" }])).toBe(DUPLICATE_CELLS);
    expect(cellsProblem([room("a"), { ...widget("w"), id: "room:a" }])).toBe(DUPLICATE_CELLS);
    expect(cellsProblem([{ ...room("a"), width: 13 }])).toBe(DUPLICATE_CELLS);
    expect(cellsProblem([room("a"), widget("w"), empty("e")])).toBeNull();
    for (const raw of ["{", '{"id":1}', JSON.stringify([room("a"), room("a")])]) expect(parseCells(raw)).toEqual([]);
  });

  it("puts rooms in shared order into the person's room cells, empties what is gone and adds what is new", () => {
    const stored = [widget("note"), room("b"), widget("gone"), room("a")];
    const rooms = [
      { id: "a", layout: { room_id: "a", sort_order: 0, width: 2, height: 1, revision: 1 } },
      { id: "b", layout: null },
      { id: "c", layout: null },
    ];
    const cells = reconcileCells(stored, rooms, [
      { id: "note", type: "sticky-note" },
      { id: "k", type: "mini-kanban" },
    ]);
    expect(shown(cells)).toEqual([
      "widget:note=note",
      "room:b=a",
      "widget:gone=-",
      "room:a=b",
      "room:c=c",
      "widget:k=k",
    ]);
    expect([cells[1].width, cells.at(-1)!.width, cells.at(-1)!.height]).toEqual([2, 2, 2]);
  });

  it("lands a new room in the empty cell it was added from", () => {
    const cells = reconcileCells(
      [room("a"), empty("empty"), widget("w")],
      [
        { id: "a", layout: null },
        { id: "n", layout: null },
      ],
      [{ id: "w", type: "pomodoro" }],
      { cellId: "empty", content: { kind: "room", id: "n" } },
    );
    expect(shown(cells)).toEqual(["room:a=a", "empty=n", "widget:w=w"]);
  });

  it.each([
    ["swaps two cells", "room:a", "widget:w", ["widget:w=w", "room:a=a", "empty=-"]],
    [
      "moves to the end leaving a gap of its size",
      "room:a",
      APPEND_CELL,
      ["empty:2=-", "widget:w=w", "empty=-", "room:a=a"],
    ],
    ["moves nothing onto itself", "room:a", "room:a", null],
    ["moves nothing from an empty cell", "empty", "room:a", null],
  ])("%s", (_, source, target, expected) => {
    const moved = moveCell([room("a"), widget("w"), empty("empty")], source, target);
    expect(moved ? shown(moved) : null).toEqual(expected);
  });

  it("places content in an empty cell or a new one, never twice", () => {
    const cells = [widget("w"), empty("empty")];
    expect(shown(placeContent(cells, "empty", { kind: "widget", id: "w" }))).toEqual(["widget:w=-", "empty=w"]);
    expect(shown(placeContent(cells, null, { kind: "widget", id: "x" }))).toEqual([
      "widget:w=w",
      "empty=-",
      "widget:x=x",
    ]);
  });

  it("moves by arrow keys through the cells and the append cell", () => {
    const ids = ["a", "b", "c", "d", APPEND_CELL];
    expect(["ArrowRight", "ArrowLeft", "ArrowDown", "ArrowUp"].map((key) => neighbourCell(ids, "b", key, 2))).toEqual([
      "c",
      "a",
      "d",
      "a",
    ]);
    expect(neighbourCell(ids, APPEND_CELL, "ArrowRight", 2)).toBeNull();
  });
});

describe("the cards", () => {
  it.each([
    ["#ffffff", "#111827"],
    ["#1f2937", "#ffffff"],
    ["#808080", "#111827"],
    ["#707070", "#ffffff"],
  ])("writes on %s in %s", (wall, ink) => {
    expect(cardColours(wall)).toEqual({ base: wall, ink });
  });

  it.each([
    [120, 40, 5, { shown: 3, more: 2 }],
    [120, 40, 3, { shown: 3, more: 0 }],
    [60, 40, 3, { shown: 1, more: 2 }],
    [120, 20, 2, { shown: 0, more: 2 }],
  ])("a strip %i × %i px with %i people", (width, height, people, expected) => {
    expect(avatarStrip(width, height, people)).toEqual(expected);
  });

  it("shrinks the room page's avatars as people come, down to 48", () => {
    expect(peopleAvatarSize(2, 1200, 800)).toBe(120);
    expect(peopleAvatarSize(12, 700, 400)).toBeLessThan(120);
    expect(peopleAvatarSize(60, 400, 300)).toBe(48);
  });
});

describe("the pomodoro", () => {
  it("follows every fourth focus with a 15-minute break, the others with 5 minutes", () => {
    let state = DEFAULT_POMODORO;
    const breaks: number[] = [];
    let now = 0;
    for (let session = 0; session < 4; session += 1) {
      state = startPomodoro(state, now);
      now += state.remainingSeconds * 1000;
      state = advancePomodoro(state, now);
      breaks.push(state.remainingSeconds);
      state = advancePomodoro(startPomodoro(state, now), (now += state.remainingSeconds * 1000));
      expect(state.phase).toBe("focus");
    }
    expect(breaks).toEqual([300, 300, 300, 900]);
    expect(state.completedSessions).toBe(4);
  });

  it("keeps at least one second when paused, and shows minutes and seconds", () => {
    const running = startPomodoro(DEFAULT_POMODORO, 0);
    expect(pausePomodoro(running, 1_499_900).remainingSeconds).toBe(1);
    expect(pausePomodoro(running, 60_500).remainingSeconds).toBe(1440);
    expect(formatClock(1500)).toBe("25:00");
    expect(formatClock(61)).toBe("01:01");
  });
});
