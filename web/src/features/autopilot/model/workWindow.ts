// When autopilot works: inside the person's work window, which opens thirty
// minutes before the start of a scheduled day and may run past midnight.
export interface AutopilotSchedule {
  enabled: boolean;
  start_time: string;
  end_time: string;
  timezone: string;
  weekdays: number[];
}

export type AutopilotState = "paused" | "needsSchedule" | "outsideHours" | "preparing" | "active";

const PREPARATION_MINUTES = 30;
const DAY_MINUTES = 24 * 60;

export interface WorkWindow {
  /** Minutes on the schedule zone's wall clock, counted from 1970-01-01. */
  opensAt: number;
  startsAt: number;
  endsAt: number;
}

function minutesOf(time: string): number {
  const [hours, minutes] = time.slice(0, 5).split(":").map(Number);
  return hours * 60 + minutes;
}

/** The wall-clock minute of the instant in the zone, counted from 1970-01-01. */
function zonedMinute(now: Date, timeZone: string): number {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-US", {
      timeZone,
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
    })
      .formatToParts(now)
      .map((part) => [part.type, part.value]),
  );
  const day = Date.UTC(Number(parts.year), Number(parts.month) - 1, Number(parts.day)) / 86_400_000;
  return day * DAY_MINUTES + Number(parts.hour) * 60 + Number(parts.minute);
}

/** Monday 1 … Sunday 7 of a day counted from 1970-01-01 (a Thursday). */
function isoWeekday(day: number): number {
  return ((day + 3) % 7) + 1;
}

/** The work window holding the current minute: yesterday's, today's or tomorrow's, the first that holds it. */
export function currentWorkWindow(schedule: AutopilotSchedule | null, now: Date): WorkWindow | null {
  if (!schedule?.enabled) return null;
  const minute = zonedMinute(now, schedule.timezone);
  const today = Math.floor(minute / DAY_MINUTES);
  const start = minutesOf(schedule.start_time);
  const end = minutesOf(schedule.end_time);
  for (const day of [today - 1, today, today + 1]) {
    if (!schedule.weekdays.includes(isoWeekday(day))) continue;
    const startsAt = day * DAY_MINUTES + start;
    const endsAt = day * DAY_MINUTES + end + (end <= start ? DAY_MINUTES : 0);
    const opensAt = startsAt - PREPARATION_MINUTES;
    if (minute >= opensAt && minute < endsAt) return { opensAt, startsAt, endsAt };
  }
  return null;
}

/** What autopilot is doing now for a person with that switch and schedule. */
export function autopilotState(enabled: boolean, schedule: AutopilotSchedule | null, now: Date): AutopilotState {
  if (!enabled) return "paused";
  if (!schedule?.enabled) return "needsSchedule";
  const window = currentWorkWindow(schedule, now);
  if (!window) return "outsideHours";
  return zonedMinute(now, schedule.timezone) < window.startsAt ? "preparing" : "active";
}
