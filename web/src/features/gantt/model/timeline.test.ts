import { afterEach, describe, expect, it, vi } from "vitest";
import { newTaskPayload, EMPTY_BOARD_COLUMN_CONFIG } from "@/features/tasks";
import { buildChartTasks, type GanttSourceTask } from "./chartTasks";
import { addDays, dayNumber, daysBetween } from "./days";
import { barGeometry, draggedDates, dayDelta, pixelsPerDay, tierCells, timelineRange } from "./timeline";

const ZONES = ["UTC", "Europe/Rome", "America/Los_Angeles", "Pacific/Kiritimati", "Pacific/Pago_Pago"];
// Node reads TZ again whenever it changes, so each case runs in its zone.
function inZone(zone: string, body: () => void) {
  vi.stubEnv("TZ", zone);
  try {
    body();
  } finally {
    vi.unstubAllEnvs();
  }
}

afterEach(() => {
  vi.useRealTimers();
});

function task(id: string, start: string, end: string, extra: Partial<GanttSourceTask> = {}): GanttSourceTask {
  return {
    id,
    name: id,
    color: "#26314e",
    status: "todo",
    start_date: start,
    end_date: end,
    progress: 0,
    sort_order: 0,
    parent_task_id: null,
    ...extra,
  };
}

describe("calendar days in every time zone", () => {
  it.each(ZONES)("moves and resizes by whole calendar days across month ends and clock changes (%s)", (zone) => {
    inZone(zone, () => {
      // Europe and the US change their clocks on these weekends of 2026.
      expect(draggedDates("move", { start: "2026-03-27", end: "2026-03-30" }, 3)).toEqual({
        start: "2026-03-30",
        end: "2026-04-02",
      });
      expect(draggedDates("move", { start: "2026-03-08", end: "2026-03-08" }, -8)).toEqual({
        start: "2026-02-28",
        end: "2026-02-28",
      });
      expect(addDays("2026-10-24", 2)).toBe("2026-10-26");
      expect(addDays("2028-02-28", 1)).toBe("2028-02-29");
      expect(daysBetween("2026-03-01", "2026-04-01")).toBe(31);
      const range = timelineRange([{ start: "2026-03-29", end: "2026-03-29" }], "day", "2026-03-29");
      // The day of the clock change is one day wide like any other.
      expect(barGeometry({ start: "2026-03-29", end: "2026-03-29" }, range, 44)).toEqual({ left: 5 * 44, width: 44 });
    });
  });

  it("rejects days that are not real dates", () => {
    for (const day of ["2026-02-30", "2026-13-01", "2026-1-01", "", "oggi"]) expect(dayNumber(day)).toBeNull();
    expect(dayNumber("2024-02-29")).not.toBeNull();
  });

  it.each([
    ["America/Los_Angeles", "2026-03-08T07:30:00Z", "2026-03-07"],
    ["Pacific/Kiritimati", "2026-03-07T11:00:00Z", "2026-03-08"],
    ["Europe/Rome", "2026-12-31T23:30:00Z", "2027-01-01"],
  ])("a new activity starts and ends on the local day, not the UTC one (%s)", (zone, instant, local) => {
    inZone(zone, () => {
      vi.useFakeTimers({ toFake: ["Date"] });
      vi.setSystemTime(new Date(instant));
      const payload = newTaskPayload({ column: "todo", config: EMPTY_BOARD_COLUMN_CONFIG, task: { name: "Nuova" } });
      expect([payload.start_date, payload.end_date]).toEqual([local, local]);
    });
  });
});

describe("bars and drags", () => {
  it("keeps a one-day bar a day wide and never under three quarters of a day", () => {
    const range = timelineRange([], "month", "2026-05-10");
    expect(barGeometry({ start: "2026-05-10", end: "2026-05-10" }, range, 5).width).toBe(5);
    expect(barGeometry({ start: "2026-05-10", end: "2026-05-09" }, range, 5).width).toBe(3.75);
  });

  it("a start resize past the end leaves a one-day bar on the end day, and an end resize stops at the start", () => {
    const span = { start: "2026-05-04", end: "2026-05-08" };
    expect(draggedDates("start", span, 9)).toEqual({ start: "2026-05-08", end: "2026-05-08" });
    expect(draggedDates("end", span, -9)).toEqual({ start: "2026-05-04", end: "2026-05-04" });
    expect(draggedDates("end", span, 2)).toEqual({ start: "2026-05-04", end: "2026-05-10" });
    expect([dayDelta(21, 44), dayDelta(23, 44), dayDelta(-23, 44), dayDelta(-2, 5)]).toEqual([0, 1, -1, 0]);
  });
});

describe("timeline range", () => {
  it("with no tasks still holds today and the mode's days around it", () => {
    expect(timelineRange([], "day", "2026-05-10")).toEqual({ start: "2026-05-05", end: "2026-05-24", totalDays: 20 });
    const week = timelineRange([], "week", "2026-05-10");
    expect([week.start, week.end]).toEqual(["2026-04-20", "2026-06-14"]);
    const month = timelineRange([], "month", "2026-05-10");
    expect([month.start, month.end]).toEqual(["2026-04-01", "2026-08-31"]);
  });

  it("widens to the tasks, cuts day and week views at the month of the latest end, and fills the width", () => {
    const spans = [{ start: "2026-06-20", end: "2026-07-02" }];
    const day = timelineRange(spans, "day", "2026-06-25");
    expect([day.start, day.end]).toEqual(["2026-06-15", "2026-07-16"]);
    const cut = timelineRange([{ start: "2026-06-20", end: "2026-06-28" }], "day", "2026-06-25");
    expect(cut.end).toBe("2026-06-30");
    expect(pixelsPerDay("month", 100, 1000)).toBe(10);
    expect(pixelsPerDay("day", 100, 1000)).toBe(44);
  });

  it("draws header cells in whole days, weekends and today marked in day view", () => {
    const range = timelineRange([], "day", "2026-05-10");
    const { top, bottom } = tierCells("day", range, 44, range.totalDays * 44, "2026-05-10");
    expect(top.map((cell) => cell.day)).toEqual(["2026-05-05"]);
    expect(bottom).toHaveLength(20);
    expect(bottom.filter((cell) => cell.weekend).map((cell) => cell.day)).toEqual([
      "2026-05-09",
      "2026-05-10",
      "2026-05-16",
      "2026-05-17",
      "2026-05-23",
      "2026-05-24",
    ]);
    expect(bottom.find((cell) => cell.today)?.day).toBe("2026-05-10");
    const months = tierCells("month", timelineRange([], "month", "2026-05-10"), 5, 2000, "2026-05-10").bottom;
    expect(months.map((cell) => [cell.day, cell.width])).toEqual([
      ["2026-04-01", 150],
      ["2026-05-01", 155],
      ["2026-06-01", 150],
      ["2026-07-01", 155],
      ["2026-08-01", 155],
    ]);
  });
});

describe("chart rows", () => {
  it("orders the tree depth first, spans parents over their children and hides collapsed subtrees", () => {
    const tasks = [
      task("phase", "2026-01-01", "2026-01-02", { sort_order: 0, progress: 90 }),
      task("b", "2026-01-10", "2026-01-20", { parent_task_id: "phase", sort_order: 2, progress: 50 }),
      task("a", "2026-01-05", "2026-01-07", { parent_task_id: "phase", sort_order: 1, progress: 100 }),
      task("a1", "2026-01-05", "2026-01-06", { parent_task_id: "a", sort_order: 0, progress: 100 }),
      task("solo", "2026-02-01", "2026-02-03", { sort_order: 1 }),
    ];
    const rows = buildChartTasks(tasks, new Set(), "2026-01-01");
    expect(rows.map((row) => [row.id, row.depth, row.hasChildren])).toEqual([
      ["phase", 0, true],
      ["a", 1, true],
      ["a1", 2, false],
      ["b", 1, false],
      ["solo", 0, false],
    ]);
    const phase = rows[0];
    expect([phase.start, phase.end, phase.progress]).toEqual(["2026-01-05", "2026-01-20", 75]);
    expect([phase.scheduledStartDate, phase.scheduledEndDate]).toEqual(["2026-01-01", "2026-01-02"]);
    expect(buildChartTasks(tasks, new Set(["a"]), "2026-01-01").map((row) => row.id)).toEqual([
      "phase",
      "a",
      "b",
      "solo",
    ]);
  });

  it("makes roots of tasks whose parent is missing or that sit in a parent cycle", () => {
    const tasks = [
      task("x", "2026-01-01", "2026-01-01", { parent_task_id: "y", sort_order: 0 }),
      task("y", "2026-01-01", "2026-01-01", { parent_task_id: "x", sort_order: 1 }),
      task("z", "2026-01-01", "2026-01-01", { parent_task_id: "x", sort_order: 0 }),
      task("orphan", "2026-01-01", "2026-01-01", { parent_task_id: "gone", sort_order: 2 }),
    ];
    expect(buildChartTasks(tasks, new Set(), "2026-01-01").map((row) => [row.id, row.depth])).toEqual([
      ["x", 0],
      ["z", 1],
      ["y", 0],
      ["orphan", 0],
    ]);
  });
});
