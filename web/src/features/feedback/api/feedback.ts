import { backendClient, callOfficeRpc, rowsOrThrow } from "@/platform/backend";

export type FeedbackKind = "feedback" | "bug";

export interface FeedbackReport {
  id: string;
  account_id: string;
  kind: FeedbackKind;
  title: string;
  description: string;
  user_id: string;
  task_id: string | null;
  created_at: string;
}

export interface FeedbackRights {
  viewAll: boolean;
  manage: boolean;
}

export const TITLE_LIMIT = 200;
export const DESCRIPTION_LIMIT = 10_000;

/** What the user may do with reports; a right holds only when the backend answers exactly true. */
export async function loadFeedbackRights(): Promise<FeedbackRights> {
  const [viewAll, manage] = await Promise.all([
    callOfficeRpc<unknown>("can_view_all_feedback"),
    callOfficeRpc<unknown>("can_manage_feedback"),
  ]);
  return { viewAll: viewAll === true, manage: manage === true };
}

/** The reports the user may see (the backend decides which), newest first. */
export async function loadFeedback(): Promise<FeedbackReport[]> {
  return rowsOrThrow<FeedbackReport>(
    await backendClient
      .from("user_feedback")
      .select("id,account_id,kind,title,description,user_id,task_id,created_at")
      .order("created_at", { ascending: false }),
  );
}

export async function sendFeedback(report: {
  accountId: string;
  kind: FeedbackKind;
  title: string;
  description: string;
}): Promise<void> {
  const { error } = await backendClient.from("user_feedback").insert({
    account_id: report.accountId,
    kind: report.kind,
    title: report.title.trim(),
    description: report.description.trim(),
  });
  if (error) throw new Error(error.message);
}

/** Turns a report into a task of the project; answers the task's id. */
export function convertFeedbackToTask(feedbackId: string, projectId: string): Promise<string> {
  return callOfficeRpc<string>("convert_feedback_to_task", { p_feedback_id: feedbackId, p_project_id: projectId });
}

/** Deletes a report of the account; fails unless exactly that one row went. */
export async function deleteFeedback(feedbackId: string, accountId: string): Promise<void> {
  const rows = rowsOrThrow<{ id: string }>(
    await backendClient.from("user_feedback").delete().eq("id", feedbackId).eq("account_id", accountId).select("id"),
  );
  if (rows.length !== 1) throw new Error("feedback row not deleted");
}

export async function loadAccountProjects(accountId: string): Promise<{ id: string; name: string }[]> {
  return rowsOrThrow<{ id: string; name: string }>(
    await backendClient.from("projects").select("id,name").eq("account_id", accountId).order("name"),
  );
}
