import { describe, expect, it } from "vitest";
import {
  entriesOfDay,
  eventEntry,
  eventRecord,
  movedAnchor,
  newDraft,
  taskEntry,
  toggledAllDay,
  viewRange,
  withTeamMembers,
  type CalendarEvent,
} from "./calendarModel";

function event(fields: Partial<CalendarEvent>): CalendarEvent {
  return {
    id: "e1",
    account_id: "a",
    user_id: "u",
    title: "Riunione",
    description: "",
    location: "",
    space_id: null,
    room_id: null,
    project_id: null,
    team_id: null,
    participant_ids: [],
    all_day: false,
    start_at: null,
    end_at: null,
    start_date: null,
    end_date: null,
    time_zone: "Europe/Rome",
    ...fields,
  };
}

describe("calendar ranges", () => {
  it.each([
    ["month starting on a Monday", "month", "2026-06-15", "2026-06-01", "2026-07-06"],
    ["month starting mid-week", "month", "2026-03-10", "2026-02-23", "2026-04-06"],
    ["week", "week", "2026-03-12", "2026-03-09", "2026-03-16"],
    ["agenda", "agenda", "2026-03-12", "2026-03-12", "2026-04-11"],
  ] as const)("%s", (_, view, anchor, start, end) => {
    const range = viewRange(view, anchor);
    expect(range).toEqual({ start, end });
  });

  it("moves by one month, one week or thirty days", () => {
    expect(movedAnchor("month", "2026-01-31", 1)).toBe("2026-02-01");
    expect(movedAnchor("week", "2026-03-12", -1)).toBe("2026-03-05");
    expect(movedAnchor("agenda", "2026-03-12", 1)).toBe("2026-04-11");
  });
});

describe("calendar entries", () => {
  it("stores a whole-day event of 3 to 5 March with end 6 March and shows it on three days", () => {
    const draft = { ...newDraft("2026-03-03"), title: "Fiera", allDay: true, start: "2026-03-03", end: "2026-03-05" };
    const saved = eventRecord(draft, "Europe/Rome");
    expect(saved.ok && saved.record.end_date).toBe("2026-03-06");
    const entry = eventEntry(event(saved.ok ? saved.record : {}))!;
    const days = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06"];
    expect(days.map((day) => entriesOfDay([entry], day).length)).toEqual([0, 1, 1, 1, 0]);
  });

  it("does not show a timed event ending at midnight on the next day", () => {
    const entry = eventEntry(
      event({ start_at: new Date(2026, 2, 3, 22).toISOString(), end_at: new Date(2026, 2, 4, 0).toISOString() }),
    )!;
    expect(entriesOfDay([entry], "2026-03-03")).toHaveLength(1);
    expect(entriesOfDay([entry], "2026-03-04")).toHaveLength(0);
  });

  it("orders events before tasks, whole-day first, then by start and title", () => {
    const timed = (id: string, hour: number, title: string) =>
      eventEntry(
        event({
          id,
          title,
          start_at: new Date(2026, 2, 3, hour).toISOString(),
          end_at: new Date(2026, 2, 3, hour + 1).toISOString(),
        }),
      )!;
    const allDay = eventEntry(event({ id: "d", all_day: true, start_date: "2026-03-03", end_date: "2026-03-04" }))!;
    const task = taskEntry({
      id: "t",
      task_number: 7,
      name: "Consegna",
      project_id: "p",
      project_name: "P",
      end_date: "2026-03-03",
    });
    const day = entriesOfDay([task, timed("b", 9, "B"), timed("a", 9, "A"), timed("c", 8, "C"), allDay], "2026-03-03");
    expect(day.map((entry) => entry.id)).toEqual(["d", "c", "a", "b", "task:t"]);
    expect(task.title).toBe("#7 Consegna");
  });
});

describe("event editor", () => {
  it.each([
    ["an empty title", { title: "  " }, "calendar.titleRequired"],
    [
      "a timed end before the start",
      { start: "2026-03-03T10:00", end: "2026-03-03T09:00" },
      "calendar.invalidInterval",
    ],
    ["a time not in the input form", { start: "2026-03-03 10:00" }, "calendar.invalidInterval"],
    ["a day the calendar lacks", { allDay: true, start: "2026-02-30", end: "2026-03-01" }, "calendar.invalidInterval"],
    [
      "a whole-day end before its start",
      { allDay: true, start: "2026-03-05", end: "2026-03-04" },
      "calendar.invalidInterval",
    ],
  ])("refuses %s", (_, fields, error) => {
    expect(eventRecord({ ...newDraft("2026-03-03"), title: "X", ...fields }, "UTC")).toEqual({ ok: false, error });
  });

  it("keeps the days when switching to whole day and sets 09:00-10:00 when switching back", () => {
    const whole = toggledAllDay({ ...newDraft("2026-03-03"), end: "2026-03-04T18:00" }, true);
    expect([whole.start, whole.end]).toEqual(["2026-03-03", "2026-03-04"]);
    const timed = toggledAllDay(whole, false);
    expect([timed.start, timed.end]).toEqual(["2026-03-03T09:00", "2026-03-04T10:00"]);
  });

  it("adds a team's members to the participants, the owner left out, each once", () => {
    expect(withTeamMembers(["b"], ["owner", "b", "c"], "owner")).toEqual(["b", "c"]);
  });
});
