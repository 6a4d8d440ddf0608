// The rules of the project memory panel that do not need the backend.
export const MEMORY_PAGE_SIZE = 50;
export const LESSON_STATUSES = ["confirmed", "proposed", "archived"] as const;
export type LessonStatus = (typeof LESSON_STATUSES)[number];

export interface Lesson {
  id: string;
  title: string;
  situation: string | null;
  content: string;
  evidence: string | null;
  tags: string[];
  kind: "lesson" | "procedure";
  status: string;
  revision: number;
  source_task_id: string | null;
  updated_at: string;
}

export interface ExtractionJob {
  id: string;
  user_id: string | null;
  task_id: string | null;
  extraction_status: "pending" | "running" | "failed";
  extraction_error: string | null;
  claimed_at: string | null;
}

/** How long a running extraction may go on before its owner may start it again. */
const STALE_RUNNING_MS = 5 * 60 * 1000;

/** One page read with one row more than shown: the extra row says that more exist. */
export function pageOf<T>(rows: readonly T[], pageSize: number): { rows: T[]; hasMore: boolean } {
  return { rows: rows.slice(0, pageSize), hasMore: rows.length > pageSize };
}

/** Whether the person may start an extraction again: their own, failed or running past five minutes. */
export function canRetryJob(job: ExtractionJob, userId: string | null, now: number): boolean {
  if (!userId || job.user_id !== userId) return false;
  if (job.extraction_status === "failed") return true;
  if (job.extraction_status !== "running" || !job.claimed_at) return false;
  return now - Date.parse(job.claimed_at) > STALE_RUNNING_MS;
}

export type LessonAction = "edit" | "confirm" | "archive" | "delete";

/** The actions a lesson card offers to those who manage the project's memory. */
export function lessonActions(lesson: Pick<Lesson, "status">): LessonAction[] {
  return [
    "edit",
    ...(lesson.status !== "confirmed" ? (["confirm"] as const) : []),
    ...(lesson.status !== "archived" ? (["archive"] as const) : []),
    ...(lesson.status === "archived" ? (["delete"] as const) : []),
  ];
}
