// Calendar days as the timeline counts them. A task's dates are calendar
// days (YYYY-MM-DD) with no time and no zone: they are counted on a day
// number, so a move across a daylight-saving change or in any time zone
// shifts them by whole days. Only "today" depends on the local clock.

const MS_PER_DAY = 86_400_000;
const DAY_FORM = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The day number (days since 1970-01-01) of a YYYY-MM-DD day, or null when it is not a real date. */
export function dayNumber(day: string): number | null {
  const match = DAY_FORM.exec(day);
  if (!match) return null;
  const [year, month, date] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const time = Date.UTC(year, month - 1, date);
  const back = new Date(time);
  if (back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== date) return null;
  return time / MS_PER_DAY;
}

export function dayOfNumber(number: number): string {
  return new Date(number * MS_PER_DAY).toISOString().slice(0, 10);
}

export function addDays(day: string, days: number): string {
  return dayOfNumber((dayNumber(day) ?? 0) + days);
}

/** Calendar days from `from` to `to` (negative when `to` is earlier). */
export function daysBetween(from: string, to: string): number {
  return (dayNumber(to) ?? 0) - (dayNumber(from) ?? 0);
}

/** 0 = Sunday .. 6 = Saturday. */
export function weekdayOf(day: string): number {
  return new Date((dayNumber(day) ?? 0) * MS_PER_DAY).getUTCDay();
}

export function isWeekend(day: string): boolean {
  const weekday = weekdayOf(day);
  return weekday === 0 || weekday === 6;
}

/** The Monday of the day's week (weeks start on Monday). */
export function startOfWeek(day: string): string {
  return addDays(day, -((weekdayOf(day) + 6) % 7));
}

export function endOfWeek(day: string): string {
  return addDays(startOfWeek(day), 6);
}

export function startOfMonth(day: string): string {
  return day.slice(0, 8) + "01";
}

export function endOfMonth(day: string): string {
  const [year, month] = [Number(day.slice(0, 4)), Number(day.slice(5, 7))];
  return dayOfNumber(Date.UTC(year, month, 0) / MS_PER_DAY);
}

export function earlierDay(a: string, b: string): string {
  return a <= b ? a : b;
}

export function laterDay(a: string, b: string): string {
  return a >= b ? a : b;
}

/** A Date at noon UTC of the day, for formatting its calendar parts in a "UTC" formatter. */
export function dateForLabel(day: string): Date {
  return new Date((dayNumber(day) ?? 0) * MS_PER_DAY + MS_PER_DAY / 2);
}
