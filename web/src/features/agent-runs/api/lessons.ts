import { backendClient, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { lessonDraftSchema, lessonSourceKey } from "../model/lessonDraft";

export type LessonPlace = {
  accountId: string;
  projectId: string;
  userId: string | null;
  taskId?: string | null;
  commentId?: string | null;
};

/** Proposes a lesson to the project; the project's reviewers confirm it before the agents read it. */
export async function proposeProjectLesson(place: LessonPlace, draft: unknown): Promise<string> {
  if (!place.userId) throw new Error(translate("agentPrompt.signInForLesson"));
  const parsed = lessonDraftSchema.safeParse(draft);
  if (!parsed.success) {
    throw new Error(translate("agentPrompt.invalidLesson", { field: parsed.error.issues[0]?.path.join(".") ?? "" }));
  }
  const lesson = parsed.data;
  const row = dataOrThrow(
    await backendClient
      .from("project_lessons")
      .insert({
        account_id: place.accountId,
        project_id: place.projectId,
        ...lesson,
        status: "proposed",
        source_task_id: place.taskId ?? null,
        source_comment_id: place.commentId ?? null,
        source_key: lessonSourceKey(place.commentId ?? null),
      })
      .select("id")
      .single<{ id: string }>(),
  );
  return row.id;
}
