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
  /** The lessons this one rests on; absent on rows read before lessons named them. */
  supporting_lesson_ids?: string[] | null;
  /** The project skill the procedure became, once it did. */
  skill_id: string | null;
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

export type LessonAction = "edit" | "confirm" | "archive" | "promote" | "delete";

/** The actions a lesson card offers to those who manage the project's memory. */
export function lessonActions(lesson: Pick<Lesson, "status" | "kind" | "skill_id">): LessonAction[] {
  const promotable = lesson.status === "confirmed" && lesson.kind === "procedure" && !lesson.skill_id;
  return [
    "edit",
    ...(lesson.status !== "confirmed" ? (["confirm"] as const) : []),
    ...(lesson.status !== "archived" ? (["archive"] as const) : []),
    ...(promotable ? (["promote"] as const) : []),
    ...(lesson.status === "archived" ? (["delete"] as const) : []),
  ];
}

/** One group of agent runs of the last 90 days, as the backend counts them. */
export interface RunCohort {
  week: string;
  agent_id: string | null;
  provider: string | null;
  model: string | null;
  difficulty: string | null;
  memory_used: boolean;
  runs: number;
  completed: number;
  failed: number;
  with_lessons: number;
  duration_seconds: number | null;
  tokens: number | null;
  usage_samples: number;
}

/** The project's results of the last 90 days. */
export interface LearningMetrics {
  reviews: Array<{ first_pass: boolean; attempts: number }>;
  reopened: number;
  issues: string[];
  runs: RunCohort[];
}

/** The four figures above the runs table. */
export function metricFigures(metrics: LearningMetrics) {
  const firstPass = metrics.reviews.filter((review) => review.first_pass).length;
  return {
    firstPass: `${firstPass} / ${metrics.reviews.length}`,
    moreRevisions: metrics.reviews.filter((review) => review.attempts > 1).length,
    reopened: metrics.reopened,
    issues: metrics.issues.length,
  };
}

const KNOWN_DIFFICULTIES = new Set(["low", "medium", "high"]);

/** The cells of a cohort's row; `translate` gives the texts of known difficulties. */
export function cohortCells(cohort: RunCohort, translate: (key: string) => string) {
  const engine = [cohort.provider, cohort.model].filter(Boolean).join(" / ");
  const agent = cohort.agent_id ? cohort.agent_id.slice(0, 8) : "";
  const difficulty = cohort.difficulty
    ? KNOWN_DIFFICULTIES.has(cohort.difficulty)
      ? translate(`projectMemory.difficulty_${cohort.difficulty}`)
      : cohort.difficulty
    : "—";
  return {
    week: cohort.week.slice(0, 10),
    agent: [engine, agent].filter(Boolean).join(" · ") || "—",
    difficulty,
    duration: cohort.duration_seconds === null ? "—" : `${Math.round(cohort.duration_seconds)}s`,
    tokens: `${cohort.tokens ?? "—"} (${cohort.usage_samples}/${cohort.runs})`,
  };
}
