import { DEFAULT_BACKLOG_COLUMN, normalizeColumnKey, type TaskApproval } from "@/features/tasks";

/** What the editor's main button does besides saving the task. */
export type PanelAction = "none" | "request" | "approve" | "changes" | "confirm";
export type Decision = "approve" | "changes";

export function approvalIsOn(approval: TaskApproval): boolean {
  return (
    Boolean(approval.policy?.enabled) &&
    approval.approval_required !== false &&
    approval.state?.approval_required !== false
  );
}

/** The approvers of the task: the state's once it was asked, else the policy's. */
export function approverIds(approval: TaskApproval): readonly string[] {
  const own = approval.state?.approver_ids ?? [];
  return own.length > 0 ? own : (approval.policy?.approver_ids ?? []);
}

export function isApprover(approval: TaskApproval, userId: string | null): boolean {
  return userId !== null && approverIds(approval).includes(userId);
}

export function inBacklog(approval: TaskApproval): boolean {
  const backlog = normalizeColumnKey(approval.policy?.backlog_column || DEFAULT_BACKLOG_COLUMN);
  return normalizeColumnKey(approval.task.status) === backlog;
}

/** Whether the task waits for an approver: in the approval column and not approved. */
export function waitsForApproval(approval: TaskApproval): boolean {
  return approvalIsOn(approval) && inBacklog(approval) && approval.state?.status !== "approved";
}

/** The action the panel offers this user on this approval. */
export function panelAction(
  approval: TaskApproval,
  who: { userId: string | null; canWrite: boolean },
  decision: Decision,
): PanelAction {
  if (!approvalIsOn(approval) || !who.canWrite) return "none";
  const status = approval.state?.status;
  const approver = isApprover(approval, who.userId);
  if (approver && status === "pending") return decision;
  if (approver && status === "verification_required") return "confirm";
  if (inBacklog(approval) && status !== "pending" && status !== "approved") return "request";
  return "none";
}

const LABELS: Record<PanelAction, string> = {
  approve: "taskApproval.saveApprove",
  changes: "taskApproval.saveChanges",
  confirm: "taskApproval.saveConfirm",
  request: "taskApproval.saveRequest",
  none: "common.save",
};

export function submitLabelKey(action: PanelAction): string {
  return LABELS[action];
}

/** A review is stale once the task's content moved past the version it read. */
export function staleReviewVersion(reviewVersion: number, currentVersion: number): number | null {
  return reviewVersion !== currentVersion ? reviewVersion : null;
}
