import { callTaskRpc } from "@/features/tasks";
import { draftReviewContextOf, type DraftReviewContext } from "../model/draft";

/** What the project's rules ask of a draft written by the signed-in user. */
export async function readDraftReviewContext(projectId: string): Promise<DraftReviewContext> {
  return draftReviewContextOf(await callTaskRpc<unknown>("get_task_draft_review_context", { p_project_id: projectId }));
}
