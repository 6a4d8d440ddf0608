// The user's working hours: one row of `user_work_schedules`, checked before it is saved.
import { z } from "zod";
import { translate } from "@/platform/i18n/translator";

export const WORK_SCHEDULE_CHANGED_EVENT = "plinthwick-work-schedule-changed";

export interface WorkSchedule {
  enabled: boolean;
  start_time: string;
  end_time: string;
  timezone: string;
  weekdays: number[];
}

const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;

/** Whether the platform's date formatter knows the zone name. */
export function isKnownTimeZone(name: string): boolean {
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: name });
    return true;
  } catch {
    return false;
  }
}

// Built each time it is used, so the messages follow the current language.
export const workScheduleSchema = () =>
  z
    .object({
      enabled: z.boolean(),
      start_time: z.string().regex(TIME, translate("autonomy.invalidTime")),
      end_time: z.string().regex(TIME, translate("autonomy.invalidTime")),
      timezone: z.string().min(1).max(100).refine(isKnownTimeZone, translate("autonomy.invalidTimezone")),
      weekdays: z
        .array(z.number().int().min(1).max(7))
        .min(1, translate("autonomy.noDays"))
        .max(7)
        .refine((days) => new Set(days).size === days.length, translate("autonomy.repeatedDays")),
    })
    .refine((schedule) => schedule.start_time !== schedule.end_time, {
      message: translate("autonomy.sameStartEnd"),
      path: ["end_time"],
    });

/** The schedule a user without a stored row starts from. */
export function defaultWorkSchedule(timezone = Intl.DateTimeFormat().resolvedOptions().timeZone): WorkSchedule {
  return { enabled: false, start_time: "09:00", end_time: "18:00", timezone, weekdays: [1, 2, 3, 4, 5] };
}

/** A stored row as the form edits it: times cut to hours and minutes. */
export function scheduleFromRow(row: WorkSchedule): WorkSchedule {
  return {
    enabled: row.enabled,
    start_time: row.start_time.slice(0, 5),
    end_time: row.end_time.slice(0, 5),
    timezone: row.timezone,
    weekdays: [...row.weekdays],
  };
}

/** The first message that keeps the schedule from being saved, or null. */
export function scheduleProblem(schedule: WorkSchedule): string | null {
  const checked = workScheduleSchema().safeParse(schedule);
  return checked.success ? null : (checked.error.issues[0]?.message ?? translate("autonomy.invalidTime"));
}

/** The weekdays with one day checked or unchecked, in order. */
export function toggledWeekday(days: readonly number[], day: number, checked: boolean): number[] {
  const rest = days.filter((entry) => entry !== day);
  return checked ? [...rest, day].sort((a, b) => a - b) : rest;
}
