// The project's lessons, learning runs and extraction jobs; every write is
// conditional on what was read, so a newer change makes it fail.
import { backendClient, dataOrThrow, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { lessonDraftProblems, trimmedDraft, type LessonDraft, type LessonSource } from "../model/lessonDraft";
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

/**
 * Saves a lesson: an edit of `current` while it is still at the revision
 * read (a lesson changed meanwhile is not overwritten), or a new proposal of
 * the signed-in user (the backend records its author), taken from a task's comment when `source` names one.
 * A comment is remembered once; a second proposal from it fails with 23505.
 */
export async function saveProjectLesson(
  projectId: string,
  draft: LessonDraft,
  source: LessonSource | null,
  current: { id: string; revision: number } | null,
): Promise<string> {
  const problems = lessonDraftProblems(draft);
  if (problems.length) throw new Error(problems.join("\n"));
  const fields = trimmedDraft(draft);
  if (current) {
    return oneRow(
      await backendClient
        .from("project_lessons")
        .update(fields)
        .eq("id", current.id)
        .eq("project_id", projectId)
        .eq("revision", current.revision)
        .select("id"),
    ).id as string;
  }
  const { data } = await backendClient.auth.getUser();
  if (!data.user) throw new Error(translate("learning.signInNeeded"));
  const project = oneRow(await backendClient.from("projects").select("account_id").eq("id", projectId).limit(1)) as {
    account_id: string;
  };
  const inserted = dataOrThrow(
    await backendClient
      .from("project_lessons")
      .insert({
        ...fields,
        project_id: projectId,
        account_id: project.account_id,
        status: "proposed",
        source_task_id: source?.taskId ?? null,
        source_comment_id: source?.commentId ?? null,
        source_key: source ? `comment:${source.commentId}` : `manual:${crypto.randomUUID()}`,
      })
      .select("id")
      .single(),
  ) as { id: string };
  return inserted.id;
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
