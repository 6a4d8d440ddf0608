import { describe, expect, it } from "vitest";
import { it as texts } from "../i18n/it";
import { dashboardInState, type RoomDashboard } from "../model/roomDashboard";
import { besideScreen, screenSlot, screenText, type ScreenLabels } from "./wallScreen";

const labels: ScreenLabels = texts.officeDisplays;
const ready = (projects: RoomDashboard["projects"]): RoomDashboard => ({
  state: "ready",
  total: 8,
  done: 3,
  active: 2,
  overdue: 1,
  completion: 38,
  projects,
});

describe("the wall screen's text", () => {
  it("names a single project and lists the figures", () => {
    expect(screenText(ready([{ id: "p", name: "Sito", total: 8, done: 3 }]), labels)).toEqual({
      heading: "Sito",
      notice: null,
      percent: "38%",
      counts: "3 / 8 Completati",
      progress: 3 / 8,
      active: "In corso: 2",
      overdue: "Scaduti: 1",
    });
  });

  it.each([
    [
      "several projects",
      ready([
        { id: "a", name: "A", total: 4, done: 1 },
        { id: "b", name: "B", total: 4, done: 2 },
      ]),
      "Progetti della stanza",
      null,
    ],
    ["tasks still loading", dashboardInState("loading"), "Progetti della stanza", "Caricamento attività…"],
    ["a failed read", dashboardInState("error"), "Progetti della stanza", "Dati non disponibili"],
  ])("shows %s", (_name, dashboard, heading, notice) => {
    expect(screenText(dashboard, labels)).toMatchObject({ heading, notice });
  });
});

describe("the wall screen's place", () => {
  it.each([
    ["a long wall with two pictures", { from: 0, to: 400 }, { centre: 200, width: 82 }],
    ["a short wall with one picture", { from: 0, to: 200 }, { centre: 126.96, width: 82 }],
    ["a stretch too short for it", { from: 0, to: 60 }, null],
  ])("on %s", (_name, stretch, slot) => {
    const found = screenSlot({ side: "north", solid: true, ...stretch });
    if (!slot) return expect(found).toBeNull();
    expect(found?.centre).toBeCloseTo(slot.centre);
    expect(found?.width).toBeCloseTo(slot.width);
  });

  it("leaves the sign the wall on either side of the screen", () => {
    const wall = { side: "north" as const, solid: true, from: 0, to: 400 };
    const [left, right] = besideScreen(wall, screenSlot(wall)!);
    expect(left.to).toBeCloseTo(200 - 41 - 8);
    expect(right.from).toBeCloseTo(200 + 41 + 8);
    expect(left.from).toBeGreaterThan(0);
    expect(right.to).toBeLessThan(400);
  });
});
