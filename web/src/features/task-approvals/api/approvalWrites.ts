import { backendClient, dataOrThrow } from "@/platform/backend";
import { callTaskRpc } from "@/features/tasks";
import type { AiReport } from "../model/aiReport";

export type ReviewAction = "request" | "approve" | "changes" | "confirm";

export async function reviewTaskApproval(taskId: string, action: ReviewAction, version: number, note: string) {
  await callTaskRpc("review_task_approval", {
    p_task_id: taskId,
    p_action: action,
    p_expected_version: version,
    p_note: note,
    p_approver_ids: null,
  });
}

export function saveTaskApprovalAiReview(args: {
  taskId: string;
  version: number;
  agentId: string;
  provider: string;
  model: string;
  report: AiReport;
  repository: { head: string | null; branch: string | null };
}): Promise<unknown> {
  return callTaskRpc("save_task_approval_ai_review", {
    p_task_id: args.taskId,
    p_expected_version: args.version,
    p_agent_id: args.agentId,
    p_provider: args.provider,
    p_model: args.model,
    p_report: args.report,
    p_repository: args.repository,
  });
}

export interface ApprovalPolicyInput {
  projectId: string;
  enabled: boolean;
  approverIds: readonly string[];
  aiReviewerId: string | null;
  requiredColumns: readonly string[];
}

export async function configureTaskApprovalColumns(input: ApprovalPolicyInput): Promise<void> {
  await callTaskRpc("configure_task_approval_columns", {
    p_project_id: input.projectId,
    p_enabled: input.enabled,
    p_approver_ids: input.approverIds,
    p_backlog_column: "awaiting_approval",
    p_ai_reviewer_id: input.aiReviewerId,
    p_required_columns: input.requiredColumns,
  });
}

/** The badge state of one task. */
export interface ApprovalEntry {
  task_id: string;
  status: string;
  version: number;
  awaiting_approval?: boolean;
}

const LIST_SLICE = 200;

/** The badge states of the tasks that have one, read in slices the backend accepts. */
export async function listTaskApprovals(taskIds: readonly string[]): Promise<ApprovalEntry[]> {
  const slices: string[][] = [];
  for (let start = 0; start < taskIds.length; start += LIST_SLICE)
    slices.push(taskIds.slice(start, start + LIST_SLICE));
  const answers = await Promise.all(
    slices.map((ids) => callTaskRpc<ApprovalEntry[] | null>("list_task_approvals", { p_task_ids: ids })),
  );
  return answers.flatMap((answer) => answer ?? []);
}

export interface PrereviewRow {
  status: "running" | "completed" | "failed";
  messages: string;
  review: unknown;
  error: string | null;
}

export async function readTaskPrereview(taskId: string): Promise<PrereviewRow | null> {
  const rows = dataOrThrow(
    await backendClient
      .from("task_prereviews")
      .select("status, messages, review, error")
      .eq("task_id", taskId)
      .limit(1),
  ) as PrereviewRow[] | null;
  return rows?.[0] ?? null;
}
