import { isValidColumnKey, localDay, normalizeColumnKey } from "@/features/tasks";

/** What a board or a task list is narrowed to; it lives in the page's URL. */
export interface TaskFilters {
  text: string;
  projectIds: string[];
  tagIds: string[];
  /** "all" or a column key. */
  status: string;
  /** "all", "unassigned" or a user id. */
  assigneeId: string;
  /** YYYY-MM-DD or empty. */
  dateFrom: string;
  dateTo: string;
  todayOnly: boolean;
}

export const EMPTY_TASK_FILTERS: TaskFilters = Object.freeze({
  text: "",
  projectIds: [],
  tagIds: [],
  status: "all",
  assigneeId: "all",
  dateFrom: "",
  dateTo: "",
  todayOnly: false,
}) as TaskFilters;

/** The URL parameters the filter owns; every other parameter is left alone. */
export const FILTER_PARAMS = ["q", "project", "tag", "status", "assignee", "from", "to", "today"] as const;

/** True for YYYY-MM-DD naming a day the calendar really has. */
export function isCalendarDate(value: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

function idList(params: URLSearchParams, name: string): string[] {
  const ids = params
    .getAll(name)
    .flatMap((value) => value.split(","))
    .map((value) => value.trim())
    .filter((value) => value !== "" && value !== "all");
  return [...new Set(ids)];
}

function dateParam(params: URLSearchParams, name: string): string {
  const value = params.get(name)?.trim() ?? "";
  return isCalendarDate(value) ? value : "";
}

export function filtersFromParams(params: URLSearchParams): TaskFilters {
  const status = normalizeColumnKey(params.get("status"));
  return {
    text: params.get("q")?.trim() ?? "",
    projectIds: idList(params, "project"),
    tagIds: idList(params, "tag"),
    status: isValidColumnKey(status) ? status : "all",
    assigneeId: params.get("assignee")?.trim() || "all",
    dateFrom: dateParam(params, "from"),
    dateTo: dateParam(params, "to"),
    todayOnly: params.get("today") === "1",
  };
}

/** The parameters with the filter's own ones replaced by the non-empty parts of `filters`. */
export function paramsWithFilters(params: URLSearchParams, filters: TaskFilters): URLSearchParams {
  const next = new URLSearchParams(params);
  for (const name of FILTER_PARAMS) next.delete(name);
  const text = filters.text.trim();
  if (text) next.set("q", text);
  if (filters.projectIds.length) next.set("project", filters.projectIds.join(","));
  if (filters.tagIds.length) next.set("tag", filters.tagIds.join(","));
  if (filters.status !== "all") next.set("status", filters.status);
  if (filters.assigneeId !== "all") next.set("assignee", filters.assigneeId);
  if (filters.dateFrom) next.set("from", filters.dateFrom);
  if (filters.dateTo) next.set("to", filters.dateTo);
  if (filters.todayOnly) next.set("today", "1");
  return next;
}

/** The fields of a task the filter reads. */
export interface FilterableTask {
  id: string;
  name: string;
  taskNumber: number | null;
  description: string | null;
  projectId: string;
  projectName: string;
  status: string;
  updatedAt: string | null;
  startDate: string;
  endDate: string;
  assigneeIds: readonly string[];
  tagIds: readonly string[];
  searchPath?: readonly string[];
}

const MAX_TASK_NUMBER = 2147483647;

/** The task number a search names ("#12"), or null when the text is a plain search. */
export function taskNumberQuery(text: string): number | null {
  const match = /^#(\d+)$/.exec(text.trim());
  if (!match) return null;
  const number = Number(match[1]);
  return number >= 1 && number <= MAX_TASK_NUMBER ? number : null;
}

function updatedToday(updatedAt: string | null, today: string): boolean {
  if (!updatedAt) return false;
  const date = new Date(updatedAt);
  return !Number.isNaN(date.getTime()) && localDay(date) === today;
}

function textMatches(task: FilterableTask, text: string): boolean {
  const number = taskNumberQuery(text);
  if (number !== null) return task.taskNumber === number;
  const haystack = [task.name, task.description ?? "", task.projectName, ...(task.searchPath ?? [])]
    .join(" ")
    .toLocaleLowerCase("it");
  return haystack.includes(text.toLocaleLowerCase("it"));
}

export function taskMatchesFilters(task: FilterableTask, filters: TaskFilters, today = localDay()): boolean {
  if (filters.todayOnly && !updatedToday(task.updatedAt, today)) return false;
  if (filters.projectIds.length && !filters.projectIds.includes(task.projectId)) return false;
  if (filters.status !== "all" && normalizeColumnKey(task.status) !== filters.status) return false;
  if (filters.assigneeId === "unassigned" && task.assigneeIds.length > 0) return false;
  if (
    filters.assigneeId !== "all" &&
    filters.assigneeId !== "unassigned" &&
    !task.assigneeIds.includes(filters.assigneeId)
  )
    return false;
  if (filters.dateFrom && task.endDate < filters.dateFrom) return false;
  if (filters.dateTo && task.startDate > filters.dateTo) return false;
  if (!filters.tagIds.every((tag) => task.tagIds.includes(tag))) return false;
  const text = filters.text.trim();
  return text === "" || textMatches(task, text);
}

export function filterTaskList<T extends FilterableTask>(
  tasks: readonly T[],
  filters: TaskFilters,
  today = localDay(),
): T[] {
  return tasks.filter((task) => taskMatchesFilters(task, filters, today));
}

export function hasActiveFilters(filters: TaskFilters): boolean {
  return paramsWithFilters(new URLSearchParams(), filters).toString() !== "";
}

export interface TagOption {
  value: string;
  label: string;
}

/** The distinct tags of the tasks, by name in Italian collation. */
export function tagOptionsOf(tasks: readonly { tags?: readonly { id: string; name: string }[] | null }[]): TagOption[] {
  const byId = new Map<string, string>();
  for (const task of tasks) for (const tag of task.tags ?? []) byId.set(tag.id, tag.name);
  return [...byId].map(([value, label]) => ({ value, label })).sort((a, b) => a.label.localeCompare(b.label, "it"));
}
