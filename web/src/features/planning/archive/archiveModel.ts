import { localDay } from "@/features/tasks";

/** One person or agent on an archived task's card. */
export interface ArchivedPerson {
  id: string;
  kind: "person" | "agent";
  name: string;
  email: string | null;
  avatar: string | null;
}

/** An archived task as the archive shows it: the row, its project's name, its people and its diff figures. */
export interface ArchivedTask {
  id: string;
  task_number: number | null;
  project_id: string;
  project_name: string;
  name: string;
  description: string | null;
  status: string;
  progress: number;
  start_date: string;
  end_date: string;
  archived_at: string;
  people: ArchivedPerson[];
  changedFiles: number;
  additions: number;
  deletions: number;
}

export interface ArchiveFilters {
  projectId: string;
  search: string;
}

export interface ArchiveProjectSection {
  projectId: string;
  projectName: string;
  tasks: ArchivedTask[];
}

export interface ArchiveDayGroup {
  dateKey: string;
  dateLabel: string;
  projects: ArchiveProjectSection[];
}

export const ARCHIVE_PAGE_SIZE = 25;
export const ARCHIVE_AVATARS_SHOWN = 5;

/** Tasks of the chosen project whose name, description or project name hold the search. */
export function filterArchived(tasks: readonly ArchivedTask[], filters: ArchiveFilters): ArchivedTask[] {
  const search = filters.search.trim().toLocaleLowerCase("it");
  return tasks.filter((task) => {
    if (filters.projectId !== "all" && task.project_id !== filters.projectId) return false;
    if (!search) return true;
    return [task.name, task.description ?? "", task.project_name].some((text) =>
      text.toLocaleLowerCase("it").includes(search),
    );
  });
}

/** Newest archived first; then project name; then task name. */
export function sortArchived(tasks: readonly ArchivedTask[]): ArchivedTask[] {
  return [...tasks].sort(
    (a, b) =>
      archivedTime(b) - archivedTime(a) ||
      a.project_name.localeCompare(b.project_name, "it") ||
      a.name.localeCompare(b.name, "it"),
  );
}

function archivedTime(task: ArchivedTask): number {
  const time = Date.parse(task.archived_at);
  return Number.isNaN(time) ? 0 : time;
}

/** The number of pages and the page clamped into them. */
export function archivePaging(count: number, page: number): { totalPages: number; page: number } {
  const totalPages = Math.max(1, Math.ceil(count / ARCHIVE_PAGE_SIZE));
  return { totalPages, page: Math.min(Math.max(1, Math.floor(page) || 1), totalPages) };
}

export function pageOfTasks(tasks: readonly ArchivedTask[], page: number): ArchivedTask[] {
  const start = (page - 1) * ARCHIVE_PAGE_SIZE;
  return tasks.slice(start, start + ARCHIVE_PAGE_SIZE);
}

const DAY_LABEL = new Intl.DateTimeFormat("it-IT", { day: "2-digit", month: "long", year: "numeric" });

/** The local calendar day a task was archived on, or the first ten characters of an unreadable stamp. */
export function archiveDayKey(archivedAt: string): string {
  const date = new Date(archivedAt);
  return Number.isNaN(date.getTime()) ? archivedAt.slice(0, 10) : localDay(date);
}

function dayLabel(dateKey: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(dateKey);
  if (!match) return dateKey;
  return DAY_LABEL.format(new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
}

/** The page's tasks by archive day, and inside a day by project in the order the projects first appear. */
export function groupArchived(tasks: readonly ArchivedTask[]): ArchiveDayGroup[] {
  const days: ArchiveDayGroup[] = [];
  for (const task of tasks) {
    const dateKey = archiveDayKey(task.archived_at);
    let day = days.find((group) => group.dateKey === dateKey);
    if (!day) {
      day = { dateKey, dateLabel: dayLabel(dateKey), projects: [] };
      days.push(day);
    }
    let section = day.projects.find((entry) => entry.projectId === task.project_id);
    if (!section) {
      section = { projectId: task.project_id, projectName: task.project_name, tasks: [] };
      day.projects.push(section);
    }
    section.tasks.push(task);
  }
  return days;
}

/** The avatars a card shows and how many people are left for the "+N" marker. */
export function shownPeople(people: readonly ArchivedPerson[]): { shown: ArchivedPerson[]; rest: number } {
  return {
    shown: people.slice(0, ARCHIVE_AVATARS_SHOWN),
    rest: Math.max(0, people.length - ARCHIVE_AVATARS_SHOWN),
  };
}

export function clampProgress(progress: number): number {
  return Number.isFinite(progress) ? Math.min(100, Math.max(0, Math.round(progress))) : 0;
}
