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

export type TaskProposal = {
  type: "create_task";
  title: string;
  description?: string;
  reason?: string;
  checklist?: string[];
  projectId: string;
  startDate?: string;
  endDate?: string;
};

export type MissionProposal = { type: "mission"; projectId: string; goal: string };

export function isTaskProposal(action: unknown): action is TaskProposal {
  const value = action as TaskProposal | null;
  return value?.type === "create_task" && typeof value.title === "string" && typeof value.projectId === "string";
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
