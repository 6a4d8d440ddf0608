// The current plan of a project with what the overview needs to know of each
// board task it is linked to: review and execution, approval, drift.
import type { PlanTaskDetails } from "../model/planProgress";
import type { ProjectPlans } from "../model/planTypes";
import { loadProjectPlans } from "./planQuery";
import { backendClient, callOfficeRpc, dataOrThrow, fetchInChunks } from "@/platform/backend";

export interface PlanDetails extends ProjectPlans {
  taskDetails: ReadonlyMap<string, PlanTaskDetails>;
}

interface ReviewRow {
  task_id: string;
  error: string | null;
  status: string | null;
  execution_state: string | null;
  report: { manualMigrations?: unknown } | null;
  revision: number | null;
}

interface ApprovalRow {
  task_id: string;
  approver_ids: string[] | null;
}

function planTaskIds({ plan, links }: ProjectPlans): string[] {
  const ids = new Set<string>();
  for (const link of links) if (link.task_id) ids.add(link.task_id);
  for (const phase of plan?.document.phases ?? []) {
    for (const task of phase.tasks) if (task.existingTaskId) ids.add(task.existingTaskId);
  }
  return [...ids];
}

function hasManualMigrations(report: ReviewRow["report"]): boolean {
  const migrations = report?.manualMigrations;
  return Array.isArray(migrations) && migrations.length > 0;
}

export async function loadPlanTaskDetails(projectId: string, userId: string): Promise<PlanDetails> {
  const plans = await loadProjectPlans(projectId);
  const ids = planTaskIds(plans);
  if (ids.length === 0) return { ...plans, taskDetails: new Map() };
  const [reviews, approvals, drifted] = await Promise.all([
    fetchInChunks(ids, (slice) =>
      backendClient
        .from("office_task_reviews")
        .select("task_id, error, status, execution_state, report, revision")
        .in("task_id", slice),
    ),
    fetchInChunks(ids, (slice) =>
      backendClient.from("task_approval_states").select("task_id, approver_ids").in("task_id", slice),
    ),
    callOfficeRpc<Array<{ task_id: string }> | null>("project_plan_inconsistent_tasks", {
      p_project_id: projectId,
      p_task_ids: ids,
    }),
  ]);
  const reviewOf = new Map((dataOrThrow(reviews) as ReviewRow[]).map((row) => [row.task_id, row]));
  const approvalOf = new Map((dataOrThrow(approvals) as ApprovalRow[]).map((row) => [row.task_id, row]));
  const drift = new Set((drifted ?? []).map((row) => row.task_id));
  const taskDetails = new Map<string, PlanTaskDetails>(
    ids.map((id) => {
      const review = reviewOf.get(id);
      return [
        id,
        {
          review_report: review?.report ?? null,
          review_revision: review?.revision ?? null,
          execution_error: review?.error ?? null,
          review_status: review?.status ?? null,
          execution_state: review?.execution_state ?? null,
          manual_migrations: hasManualMigrations(review?.report ?? null),
          approval_for_me: approvalOf.get(id)?.approver_ids?.includes(userId) ?? false,
          plan_drift: drift.has(id),
        },
      ];
    }),
  );
  return { ...plans, taskDetails };
}
