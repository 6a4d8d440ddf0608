import { backendClient, dataOrThrow } from "@/platform/backend";

/** A project's approval policy as its editor holds it. */
export interface ApprovalPolicy {
  enabled: boolean;
  approverIds: string[];
  aiReviewerId: string | null;
  requiredColumns: string[];
}

const WORK_ROLES = new Set(["queue", "run", "review", "done", "error"]);

/** The columns approval guards when the policy names none: those where agents work or the work is judged. */
export function defaultRequiredColumns(columns: ReadonlyArray<{ key: string; agent_role: string | null }>): string[] {
  return columns.filter((column) => WORK_ROLES.has(column.agent_role ?? "")).map((column) => column.key);
}

/** The translation key of what keeps the policy from being saved, or null. */
export function policyProblem(policy: ApprovalPolicy): string | null {
  if (!policy.enabled) return null;
  if (policy.approverIds.length === 0) return "taskApproval.policyNeedApprover";
  if (policy.requiredColumns.length === 0) return "taskApproval.policyNeedColumn";
  return null;
}

export function samePolicy(a: ApprovalPolicy, b: ApprovalPolicy): boolean {
  const same = (x: readonly string[], y: readonly string[]) =>
    x.length === y.length && [...x].sort().every((value, index) => value === [...y].sort()[index]);
  return (
    a.enabled === b.enabled &&
    a.aiReviewerId === b.aiReviewerId &&
    same(a.approverIds, b.approverIds) &&
    same(a.requiredColumns, b.requiredColumns)
  );
}

type PolicyRow = {
  enabled: boolean;
  approver_ids: string[];
  ai_reviewer_id: string | null;
  required_columns: string[];
};

/** The stored policy; a project without one has approval off, and guards the default columns once turned on. */
export async function loadApprovalPolicy(
  projectId: string,
  fallbackColumns: readonly string[],
): Promise<ApprovalPolicy> {
  const rows = dataOrThrow(
    await backendClient
      .from("project_task_approval_policies")
      .select("enabled, approver_ids, ai_reviewer_id, required_columns")
      .eq("project_id", projectId)
      .limit(1),
  ) as PolicyRow[] | null;
  const row = rows?.[0];
  return {
    enabled: row?.enabled ?? false,
    approverIds: row?.approver_ids ?? [],
    aiReviewerId: row?.ai_reviewer_id ?? null,
    requiredColumns: row?.required_columns?.length ? row.required_columns : [...fallbackColumns],
  };
}
