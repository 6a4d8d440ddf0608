// The calendar's days, entries and events: ranges by view, what a day shows, and the event editor's rules.
import { addDays, daysBetween, endOfMonth, startOfMonth, startOfWeek } from "@/features/gantt";

export type CalendarView = "month" | "week" | "agenda";

/** A row of `calendar_events`. */
export interface CalendarEvent {
  id: string;
  account_id: string;
  user_id: string;
  title: string;
  description: string;
  location: string;
  space_id: string | null;
  room_id: string | null;
  project_id: string | null;
  team_id: string | null;
  participant_ids: string[];
  all_day: boolean;
  start_at: string | null;
  end_at: string | null;
  start_date: string | null;
  end_date: string | null;
  time_zone: string | null;
}

export interface DueTask {
  id: string;
  task_number: number;
  name: string;
  project_id: string;
  project_name: string;
  end_date: string;
}

/** What the grids show: an event, or a task's due day. */
export interface CalendarEntry {
  kind: "event" | "task";
  id: string;
  start: Date;
  end: Date;
  allDay: boolean;
  title: string;
  subtitle: string;
  projectId: string | null;
  event?: CalendarEvent;
  task?: DueTask;
}

export interface DayRange {
  /** First day, YYYY-MM-DD. */
  start: string;
  /** The day after the last, YYYY-MM-DD. */
  end: string;
}

/** The days a view shows around its anchor; weeks start on Monday. */
export function viewRange(view: CalendarView, anchor: string): DayRange {
  if (view === "week") {
    const start = startOfWeek(anchor);
    return { start, end: addDays(start, 7) };
  }
  if (view === "agenda") return { start: anchor, end: addDays(anchor, 30) };
  return { start: startOfWeek(startOfMonth(anchor)), end: addDays(startOfWeek(endOfMonth(anchor)), 7) };
}

/** The anchor one step back or forth. */
export function movedAnchor(view: CalendarView, anchor: string, step: -1 | 1): string {
  if (view === "week") return addDays(anchor, 7 * step);
  if (view === "agenda") return addDays(anchor, 30 * step);
  const [year, month] = anchor.split("-").map(Number);
  const first = new Date(Date.UTC(year, month - 1 + step, 1));
  return first.toISOString().slice(0, 10);
}

export function daysOf(range: DayRange): string[] {
  return Array.from({ length: daysBetween(range.start, range.end) }, (_, index) => addDays(range.start, index));
}

/** Local midnight of a YYYY-MM-DD day. */
export function localMidnight(day: string): Date {
  const [year, month, date] = day.split("-").map(Number);
  return new Date(year, month - 1, date);
}

export function localDayOf(date: Date): string {
  const month = String(date.getMonth() + 1).padStart(2, "0");
  const day = String(date.getDate()).padStart(2, "0");
  return `${date.getFullYear()}-${month}-${day}`;
}

export function eventEntry(event: CalendarEvent): CalendarEntry | null {
  const start = event.all_day
    ? event.start_date
      ? localMidnight(event.start_date)
      : null
    : parseInstant(event.start_at);
  const end = event.all_day ? (event.end_date ? localMidnight(event.end_date) : null) : parseInstant(event.end_at);
  if (!start || !end) return null;
  return {
    kind: "event",
    id: event.id,
    start,
    end,
    allDay: event.all_day,
    title: event.title,
    subtitle: event.location,
    projectId: event.project_id,
    event,
  };
}

function parseInstant(value: string | null): Date | null {
  if (!value) return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function taskEntry(task: DueTask): CalendarEntry {
  const start = localMidnight(task.end_date.slice(0, 10));
  return {
    kind: "task",
    id: `task:${task.id}`,
    start,
    end: localMidnight(addDays(task.end_date.slice(0, 10), 1)),
    allDay: true,
    title: `#${task.task_number} ${task.name}`,
    subtitle: task.project_name,
    projectId: task.project_id,
    task,
  };
}

/** "all", "none" (entries without a project) or a project id. */
export type ProjectFilter = string;

export function passesProject(entry: CalendarEntry, filter: ProjectFilter): boolean {
  if (filter === "all") return true;
  if (filter === "none") return entry.projectId === null;
  return entry.projectId === filter;
}

/** The entries overlapping a day: events before tasks, whole-day first, then by start and title. */
export function entriesOfDay(entries: readonly CalendarEntry[], day: string): CalendarEntry[] {
  const dayStart = localMidnight(day).getTime();
  const dayEnd = localMidnight(addDays(day, 1)).getTime();
  return entries
    .filter((entry) => entry.start.getTime() < dayEnd && entry.end.getTime() > dayStart)
    .sort(
      (a, b) =>
        Number(a.kind === "task") - Number(b.kind === "task") ||
        Number(!a.allDay) - Number(!b.allDay) ||
        a.start.getTime() - b.start.getTime() ||
        a.title.localeCompare(b.title, "it"),
    );
}

/** What a month cell shows: at most two entries and the number left. */
export function cellEntries(entries: readonly CalendarEntry[]): { shown: CalendarEntry[]; more: number } {
  return { shown: entries.slice(0, 2), more: Math.max(0, entries.length - 2) };
}

export interface EventDraft {
  id: string | null;
  title: string;
  description: string;
  allDay: boolean;
  /** YYYY-MM-DD for whole-day events, YYYY-MM-DDTHH:MM otherwise. */
  start: string;
  /** For whole-day events the last day itself (inclusive). */
  end: string;
  spaceId: string | null;
  roomId: string | null;
  location: string;
  projectId: string | null;
  teamId: string | null;
  participantIds: string[];
}

const DAY_FORM = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME_FORM = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/;

function validDay(value: string): boolean {
  const match = DAY_FORM.exec(value);
  if (!match) return false;
  const date = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
  return date.toISOString().slice(0, 10) === value;
}

function localInstant(value: string): Date | null {
  const match = TIME_FORM.exec(value);
  if (!match || !validDay(value.slice(0, 10))) return null;
  const [hours, minutes] = [Number(match[4]), Number(match[5])];
  if (hours > 23 || minutes > 59) return null;
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), hours, minutes);
}

/** The record a draft saves, or the key of the text that says what is wrong. */
export function eventRecord(
  draft: EventDraft,
  timeZone: string,
): { ok: true; record: Omit<CalendarEvent, "id" | "account_id" | "user_id"> } | { ok: false; error: string } {
  const title = draft.title.trim();
  if (!title) return { ok: false, error: "calendar.titleRequired" };
  let times: Pick<CalendarEvent, "start_at" | "end_at" | "start_date" | "end_date">;
  if (draft.allDay) {
    if (!validDay(draft.start) || !validDay(draft.end) || draft.end < draft.start)
      return { ok: false, error: "calendar.invalidInterval" };
    times = { start_at: null, end_at: null, start_date: draft.start, end_date: addDays(draft.end, 1) };
  } else {
    const start = localInstant(draft.start);
    const end = localInstant(draft.end);
    if (!start || !end || end <= start) return { ok: false, error: "calendar.invalidInterval" };
    times = { start_at: start.toISOString(), end_at: end.toISOString(), start_date: null, end_date: null };
  }
  return {
    ok: true,
    record: {
      title,
      description: draft.description.trim(),
      location: draft.location.trim(),
      space_id: draft.spaceId,
      room_id: draft.spaceId ? draft.roomId : null,
      project_id: draft.projectId,
      team_id: draft.teamId,
      participant_ids: [...new Set(draft.participantIds)],
      all_day: draft.allDay,
      ...times,
      time_zone: timeZone,
    },
  };
}

const pad = (value: number) => String(value).padStart(2, "0");
const timeForm = (date: Date) => `${localDayOf(date)}T${pad(date.getHours())}:${pad(date.getMinutes())}`;

/** A new event on a day, from 09:00 to 10:00. */
export function newDraft(day: string): EventDraft {
  return {
    id: null,
    title: "",
    description: "",
    allDay: false,
    start: `${day}T09:00`,
    end: `${day}T10:00`,
    spaceId: null,
    roomId: null,
    location: "",
    projectId: null,
    teamId: null,
    participantIds: [],
  };
}

/** The editor's draft of a stored event; a whole-day event's end is shown as its last day. */
export function draftOf(event: CalendarEvent): EventDraft {
  const entry = eventEntry(event);
  const allDay = event.all_day;
  return {
    id: event.id,
    title: event.title,
    description: event.description ?? "",
    allDay,
    start: allDay ? (event.start_date ?? "") : entry ? timeForm(entry.start) : "",
    end: allDay ? (event.end_date ? addDays(event.end_date, -1) : "") : entry ? timeForm(entry.end) : "",
    spaceId: event.space_id,
    roomId: event.room_id,
    location: event.location ?? "",
    projectId: event.project_id,
    teamId: event.team_id,
    participantIds: event.participant_ids ?? [],
  };
}

/** Switching to whole day keeps the days; switching back sets 09:00 to 10:00. */
export function toggledAllDay(draft: EventDraft, allDay: boolean): EventDraft {
  if (allDay === draft.allDay) return draft;
  if (allDay) return { ...draft, allDay, start: draft.start.slice(0, 10), end: draft.end.slice(0, 10) };
  return { ...draft, allDay, start: `${draft.start.slice(0, 10)}T09:00`, end: `${draft.end.slice(0, 10)}T10:00` };
}

/** Choosing a team adds its members, the event's owner left out. */
export function withTeamMembers(participants: readonly string[], members: readonly string[], ownerId: string | null) {
  return [...new Set([...participants, ...members.filter((id) => id !== ownerId)])];
}
