import { z } from "zod";
import { callTaskRpc } from "./taskRpc";
import { translate } from "@/platform/i18n/translator";
import { taskApprovalIssues } from "../model/approvalIssues";
import { normalizeColumnKey } from "../model/columnConfig";
import type { ChecklistItem } from "../model/types";

const ids = z
  .array(z.string())
  .nullish()
  .transform((value) => value ?? []);

const APPROVAL_ACTIONS = [
  "request",
  "approve",
  "changes",
  "confirm",
  "assign",
  "content_changed",
  "ai_review",
] as const;

const approvalEventSchema = z.looseObject({
  id: z.string(),
  created_at: z.string(),
  actor_id: z.string().nullable(),
  action: z.enum(APPROVAL_ACTIONS),
  version: z.number().int(),
  note: z.string().nullable(),
});

const approvalSchema = z.looseObject({
  approval_required: z.boolean().nullish(),
  policy: z
    .looseObject({
      enabled: z.boolean(),
      backlog_column: z.string().nullish(),
      approver_ids: ids,
      ai_reviewer_id: z.string().nullish(),
    })
    .nullable(),
  state: z
    .looseObject({
      approval_required: z.boolean().nullish(),
      version: z.number().int().positive(),
      status: z.enum(["draft", "pending", "changes_requested", "approved", "verification_required"]),
      approved_version: z.number().int().nullable(),
      approver_ids: ids,
      note: z.string().nullish(),
      ai_review: z.record(z.string(), z.unknown()).nullish(),
    })
    .nullable(),
  task: z.looseObject({
    status: z.string(),
    description: z.string().nullable(),
    review_checklist: z.array(z.looseObject({ text: z.string() })).nullish(),
    name: z.string(),
  }),
  project: z.looseObject({ id: z.string(), account_id: z.string() }),
  events: z
    .array(approvalEventSchema)
    .nullish()
    .transform((value) => value ?? []),
});

export type TaskApproval = z.infer<typeof approvalSchema>;
export type ApprovalEvent = z.infer<typeof approvalEventSchema>;
export type ApprovalStatus = NonNullable<TaskApproval["state"]>["status"];
export type ApprovalRequestOutcome = "not_required" | "pending" | "approved" | "requested";

export async function readTaskApproval(taskId: string): Promise<TaskApproval> {
  const parsed = approvalSchema.safeParse(await callTaskRpc<unknown>("get_task_approval", { p_task_id: taskId }));
  if (!parsed.success) throw new Error(translate("taskApproval.cannotRead"));
  return parsed.data;
}

export const DEFAULT_BACKLOG_COLUMN = "awaiting_approval";

/**
 * Sends the task for approval when its project asks for it and it is ready:
 * in the backlog column, with a description and criteria, and with someone
 * to approve it. Answers what the approval stands at.
 */
export async function requestTaskApproval(taskId: string): Promise<ApprovalRequestOutcome> {
  const approval = await readTaskApproval(taskId);
  const { policy, state, task } = approval;
  if (!policy?.enabled || approval.approval_required === false || state?.approval_required === false) {
    return "not_required";
  }
  if (state?.status === "pending") return "pending";
  if (state && state.approved_version === state.version) return "approved";
  const backlog = normalizeColumnKey(policy.backlog_column || DEFAULT_BACKLOG_COLUMN);
  if (normalizeColumnKey(task.status) !== backlog) throw new Error(translate("taskApproval.needBacklog"));
  const issues = taskApprovalIssues({
    description: task.description,
    review_checklist: (task.review_checklist ?? []) as ChecklistItem[],
  });
  if (issues.length > 0) throw new Error(issues.map((key) => translate(key)).join(" "));
  const approvers = state?.approver_ids.length ? state.approver_ids : policy.approver_ids;
  if (approvers.length === 0) throw new Error(translate("taskApproval.needHuman"));
  await callTaskRpc("review_task_approval", {
    p_task_id: taskId,
    p_action: "request",
    p_expected_version: state?.version ?? 1,
    p_note: "",
    p_approver_ids: null,
  });
  return "requested";
}

/**
 * After a create: a task that still lacks content is not sent (the editor
 * shows what is missing); otherwise the request goes out, and its failure
 * comes back as the text to show. The task stays either way.
 */
export async function requestApprovalAfterCreate(task: {
  id: string;
  description?: string | null;
  review_checklist?: readonly ChecklistItem[] | null;
}): Promise<string | null> {
  if (taskApprovalIssues(task).length > 0) return null;
  try {
    await requestTaskApproval(task.id);
    return null;
  } catch (failure) {
    const reason =
      failure instanceof Error && failure.message.trim() ? failure.message : translate("taskApproval.retryEdit");
    return translate("taskApproval.createdRequestFailed", { reason });
  }
}
