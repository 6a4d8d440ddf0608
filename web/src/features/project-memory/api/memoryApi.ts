// The project's lessons, learning runs and extraction jobs; every write is
// conditional on what was read, so a newer change makes it fail.
import { backendClient, dataOrThrow, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import type { ExtractionJob, LearningMetrics, Lesson, LessonStatus } from "../model/memory";

const LESSON_COLUMNS =
  "id, title, situation, content, evidence, tags, kind, status, revision, source_task_id, supporting_lesson_ids, skill_id, updated_at";

export interface LearningRun {
  id: string;
  provider: string | null;
  model: string | null;
  status: string;
  started_at: string;
  lessons: Array<{ id: string; title: string; revision: number; content: string }>;
}

export async function loadLessons(projectId: string, status: LessonStatus, limit: number): Promise<Lesson[]> {
  return rowsOrThrow(
    await backendClient
      .from("project_lessons")
      .select(LESSON_COLUMNS)
      .eq("project_id", projectId)
      .eq("status", status)
      .order("updated_at", { ascending: false })
      .order("id")
      .limit(limit),
  ) as Lesson[];
}

export async function loadLearningRuns(projectId: string): Promise<LearningRun[]> {
  return rowsOrThrow(
    await backendClient
      .from("project_learning_runs")
      .select("id, provider, model, status, started_at, lessons")
      .eq("project_id", projectId)
      .order("started_at", { ascending: false })
      .limit(15),
  ) as LearningRun[];
}

export async function loadExtractionJobs(projectId: string): Promise<ExtractionJob[]> {
  return rowsOrThrow(
    await backendClient
      .from("project_learning_reviews")
      .select("id, user_id, task_id, extraction_status, extraction_error, claimed_at")
      .eq("project_id", projectId)
      .in("extraction_status", ["failed", "pending", "running"])
      .order("created_at", { ascending: false })
      .limit(15),
  ) as ExtractionJob[];
}

/** Exactly one row, or the failure that someone else changed it first. */
function oneRow<T>(answer: { data: T[] | null; error: { message: string; code?: string } | null }): T {
  const rows = rowsOrThrow(answer);
  if (rows.length !== 1) throw new Error(translate("projectMemory.changedMeanwhile"));
  return rows[0];
}

export async function setLessonStatus(lesson: Lesson, status: LessonStatus): Promise<void> {
  oneRow(
    await backendClient
      .from("project_lessons")
      .update({ status })
      .eq("id", lesson.id)
      .eq("revision", lesson.revision)
      .select("id"),
  );
}

export async function deleteLesson(lesson: Lesson): Promise<void> {
  oneRow(
    await backendClient
      .from("project_lessons")
      .delete()
      .eq("id", lesson.id)
      .eq("revision", lesson.revision)
      .select("id"),
  );
}

export interface LessonFields {
  title: string;
  situation: string;
  content: string;
  kind: "lesson" | "procedure";
}

export async function updateLesson(lesson: Lesson, fields: LessonFields): Promise<void> {
  oneRow(
    await backendClient
      .from("project_lessons")
      .update({ ...fields, situation: fields.situation || null })
      .eq("id", lesson.id)
      .eq("revision", lesson.revision)
      .select("id"),
  );
}

export async function createLesson(accountId: string, projectId: string, fields: LessonFields): Promise<void> {
  dataOrThrow(
    await backendClient.from("project_lessons").insert({
      account_id: accountId,
      project_id: projectId,
      ...fields,
      situation: fields.situation || null,
      status: "proposed",
      source_key: `manual:${crypto.randomUUID()}`,
    }),
  );
}

/** Hands a job back to the queue while it is still as read; a job claimed again meanwhile matches nothing. */
export async function retryExtraction(job: ExtractionJob): Promise<void> {
  let query = backendClient
    .from("project_learning_reviews")
    .update({ extraction_status: "pending", extraction_error: null, claim_token: null })
    .eq("id", job.id)
    .eq("extraction_status", job.extraction_status);
  if (job.extraction_status === "running" && job.claimed_at) query = query.eq("claimed_at", job.claimed_at);
  oneRow(await query.select("id"));
}

/** The project's results of the last 90 days. */
export async function loadLearningMetrics(projectId: string): Promise<LearningMetrics> {
  return dataOrThrow(
    await backendClient.rpc("project_learning_metrics", { p_project_id: projectId }),
  ) as LearningMetrics;
}

/** Makes a confirmed procedure a skill of its project, while it is still at the revision read. */
export async function promoteProjectProcedure(lesson: Lesson): Promise<void> {
  dataOrThrow(await backendClient.rpc("promote_project_procedure", { p_id: lesson.id, p_revision: lesson.revision }));
}
