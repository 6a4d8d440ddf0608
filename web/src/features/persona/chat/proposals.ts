// The proposals of an answer and what applying one stored.
import { z } from "zod";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

export const proposalResultSchema = z.object({
  taskId: z.string().min(1),
  projectId: z.string().min(1),
  commentId: z.string().nullable(),
  message: z.string(),
});
export type ProposalResult = z.infer<typeof proposalResultSchema>;

/** A new task for the board. */
export type CreateTaskProposal = {
  type: "create_task";
  key?: string;
  title: string;
  description?: string;
  reason?: string;
  checklist?: string[];
  projectId: string;
  startDate?: string;
  endDate?: string;
  assigneeIds?: string[];
  agentIds?: string[];
  dependsOnKeys?: string[];
  dependsOnTaskIds?: string[];
  testerAgentId?: string | null;
};
/** People and agents to add to an existing task, with the reason published there. */
export type AssignTaskProposal = {
  type: "assign_task";
  projectId: string;
  taskId: string;
  reason?: string;
  assigneeIds?: string[];
  agentIds?: string[];
};
/** A solution to publish as a comment in an existing task. */
export type CommentTaskProposal = { type: "comment_task"; projectId: string; taskId: string; content: string };
export type TaskProposal = CreateTaskProposal | AssignTaskProposal | CommentTaskProposal;

export type MissionProposal = { type: "mission"; projectId: string; goal: string };

export function isTaskProposal(action: unknown): action is TaskProposal {
  const value = (action ?? {}) as Record<string, unknown>;
  if (typeof value.projectId !== "string") return false;
  if (value.type === "create_task") return typeof value.title === "string";
  if (value.type === "assign_task") return typeof value.taskId === "string";
  if (value.type === "comment_task") return typeof value.taskId === "string" && typeof value.content === "string";
  return false;
}

export function isMissionProposal(action: unknown): action is MissionProposal {
  const value = action as MissionProposal | null;
  return value?.type === "mission" && typeof value.goal === "string" && typeof value.projectId === "string";
}

/** The result applying the proposal stored earlier (in any window), or null. */
export async function storedProposalResult(messageId: string, index: number): Promise<ProposalResult | null> {
  const { data, error } = await backendClient
    .from("office_brain_action_results")
    .select("result")
    .eq("message_id", messageId)
    .eq("action_index", index)
    .maybeSingle<{ result: unknown }>();
  if (error) throw new Error(translate("tobbin.proposalCheckFailed"));
  const parsed = proposalResultSchema.safeParse(data?.result);
  return parsed.success ? parsed.data : null;
}

export async function applyTaskProposal(messageId: string, index: number): Promise<ProposalResult> {
  const { data, error } = await backendClient.rpc("office_brain_apply_task_proposal", {
    p_message_id: messageId,
    p_action_index: index,
  });
  const parsed = proposalResultSchema.safeParse(data);
  if (error || !parsed.success) throw new Error(error?.message || translate("tobbin.proposalNotApplied"));
  return parsed.data;
}

export async function startMission(accountId: string, proposal: MissionProposal): Promise<string> {
  const { data: user } = await backendClient.auth.getUser();
  const { error } = await backendClient.from("office_brain_missions").insert({
    account_id: accountId,
    user_id: user.user?.id,
    project_id: proposal.projectId,
    goal: proposal.goal,
  });
  if (error) throw new Error(error.message || translate("tobbin.actionFailed"));
  return translate("tobbin.missionStarted");
}
