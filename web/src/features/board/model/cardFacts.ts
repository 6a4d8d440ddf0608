import { isDoneColumn, localDay, type BoardColumnConfig, type TaskRecord } from "@/features/tasks";

const DAY_MS = 86_400_000;

/** A task branch's change: its files and its added and removed lines. */
export interface ChangeSize {
  files: number;
  additions: number;
  deletions: number;
}

function dayNumber(day: string): number {
  return Date.parse(`${day}T00:00:00Z`) / DAY_MS;
}

/** Whole days a task is late: past its end date, not archived, not done. */
export function overdueDays(
  task: Pick<TaskRecord, "end_date" | "archived_at" | "status">,
  config: BoardColumnConfig,
  today = localDay(),
): number {
  if (!task.end_date || task.archived_at || isDoneColumn(config, task.status)) return 0;
  const late = Math.floor(dayNumber(today) - dayNumber(task.end_date));
  return Number.isFinite(late) && late > 0 ? late : 0;
}

export type UpdatePeriod =
  | { kind: "today" }
  | { kind: "yesterday" }
  | { kind: "days" | "weeks" | "months" | "years"; count: number }
  | { kind: "unknown" };

/** The period of a card's last update, counted in whole local days before today. */
export function updatePeriod(updatedAt: string | null | undefined, today = localDay()): UpdatePeriod {
  const date = updatedAt ? new Date(updatedAt) : null;
  if (!date || Number.isNaN(date.getTime())) return { kind: "unknown" };
  const days = Math.round(dayNumber(today) - dayNumber(localDay(date)));
  if (days <= 0) return { kind: "today" };
  if (days === 1) return { kind: "yesterday" };
  if (days < 7) return { kind: "days", count: days };
  if (days < 30) return { kind: "weeks", count: Math.floor(days / 7) };
  if (days < 365) return { kind: "months", count: Math.floor(days / 30) };
  return { kind: "years", count: Math.floor(days / 365) };
}

export function periodKey(period: UpdatePeriod): string {
  return "count" in period ? `${period.kind}:${period.count}` : period.kind;
}

/** A stable palette index from a project id: hash = code + hash * 31, 32-bit, absolute, mod 9. */
export function projectColorIndex(projectId: string): number {
  let hash = 0;
  for (let index = 0; index < projectId.length; index += 1) {
    hash = (projectId.charCodeAt(index) + Math.imul(hash, 31)) | 0;
  }
  return Math.abs(hash) % 9;
}

const PROTECTED_BRANCHES = new Set(["preview", "main", "master"]);

/** A task branch may be deleted unless it is empty, a shared line of work, or the repository's default. */
export function mayDeleteBranch(branch: string | null | undefined, defaultBranch: string | null): boolean {
  const name = (branch ?? "").trim();
  return name !== "" && !PROTECTED_BRANCHES.has(name) && name !== (defaultBranch ?? "").trim();
}
