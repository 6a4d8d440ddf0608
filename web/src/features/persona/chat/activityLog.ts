// Autopilot's log for the user: the newest autonomy actions (of one project
// when the chat has one), whether the user keeps a work schedule, and the
// proposal an action came from.
import { z } from "zod";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { messageOfRow, type ChatMessage, type MessageRow } from "./conversation";

export const ACTIVITY_LOG_SIZE = 12;

const loggedActionSchema = z.object({
  id: z.string(),
  account_id: z.string(),
  project_id: z.string().nullable(),
  message_id: z.string().nullable(),
  action_index: z.number().int().nullable(),
  status: z.string(),
  run_status: z.string().nullable(),
  result: z.unknown().nullable(),
  action: z.unknown(),
  created_at: z.string(),
});
export type LoggedAction = z.infer<typeof loggedActionSchema>;

export type ActivityLogScope = { accountId: string; userId: string; projectId: string | null };

export type ActivityLog = { actions: LoggedAction[]; hasSchedule: boolean };

export async function loadActivityLog({ accountId, userId, projectId }: ActivityLogScope): Promise<ActivityLog> {
  let query = backendClient
    .from("office_autonomy_actions")
    .select("id, account_id, project_id, message_id, action_index, status, run_status, result, action, created_at")
    .eq("account_id", accountId)
    .eq("user_id", userId);
  if (projectId) query = query.eq("project_id", projectId);
  const [actions, schedule] = await Promise.all([
    query.order("created_at", { ascending: false }).limit(ACTIVITY_LOG_SIZE),
    backendClient.from("user_work_schedules").select("user_id").eq("user_id", userId).maybeSingle(),
  ]);
  if (actions.error || schedule.error) throw new Error(translate("autonomy.logUnavailable"));
  return { actions: z.array(loggedActionSchema).parse(actions.data ?? []), hasSchedule: !!schedule.data };
}

/** The action's type as Autopilot names it; an unknown one reads as a delegation. */
export function actionType(action: unknown): string {
  const type = (action as { type?: unknown } | null)?.type;
  return typeof type === "string" ? type : "delegate";
}

export type ProposalLookup =
  | { state: "shown"; message: ChatMessage; index: number }
  | { state: "unavailable" }
  | { state: "failed"; error: string };

/**
 * The answer an autonomy action was proposed in, checked against the row:
 * the same account and user, and at the row's place an action of the same
 * kind for the same project.
 */
export async function loadProposal(row: LoggedAction, userId: string): Promise<ProposalLookup> {
  if (!row.message_id || row.action_index === null) return { state: "unavailable" };
  // A whole-office answer proposes for one project: the project is checked on the action.
  const { data, error } = await backendClient
    .from("office_brain_messages")
    .select("*")
    .eq("id", row.message_id)
    .eq("account_id", row.account_id)
    .eq("user_id", userId)
    .eq("role", "assistant")
    .maybeSingle<MessageRow>();
  if (error) return { state: "failed", error: error.message || translate("autopilot.proposalLoadError") };
  if (!data) return { state: "unavailable" };
  const message = messageOfRow(data);
  const proposed = message.actions[row.action_index] as { type?: unknown; projectId?: unknown } | undefined;
  const sameKind = proposed?.type === actionType(row.action);
  const sameProject = !proposed?.projectId || !row.project_id || proposed.projectId === row.project_id;
  return sameKind && sameProject ? { state: "shown", message, index: row.action_index } : { state: "unavailable" };
}
