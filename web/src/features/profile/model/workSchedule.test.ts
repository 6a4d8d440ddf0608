import { describe, expect, it } from "vitest";
import { defaultWorkSchedule, scheduleFromRow, scheduleProblem, toggledWeekday } from "./workSchedule";

describe("work schedule checks", () => {
  const base = defaultWorkSchedule("Europe/Rome");
  it.each([
    ["the defaults", {}, null],
    ["a night shift", { start_time: "22:00", end_time: "06:00" }, null],
    ["the same start and end", { start_time: "09:00", end_time: "09:00" }, "Inizio e fine devono essere diversi."],
    ["an unknown zone", { timezone: "Europe/Atlantide" }, "Fuso orario non valido."],
    ["no days", { weekdays: [] }, "Scegli almeno un giorno."],
    ["a repeated day", { weekdays: [1, 1] }, "Ogni giorno può comparire una sola volta."],
    ["an hour past 23", { start_time: "24:00" }, "Orario non valido."],
  ])("%s", (_label, change, expected) => {
    expect(scheduleProblem({ ...base, ...change })).toBe(expected);
  });

  it("cuts stored times to hours and minutes and keeps days sorted when toggled", () => {
    expect(scheduleFromRow({ ...base, start_time: "08:30:00", end_time: "17:00:00" })).toMatchObject({
      start_time: "08:30",
      end_time: "17:00",
    });
    expect(toggledWeekday([1, 5], 3, true)).toEqual([1, 3, 5]);
    expect(toggledWeekday([1, 3, 5], 3, false)).toEqual([1, 5]);
  });
});
