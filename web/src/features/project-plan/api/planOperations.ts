// What a person does to a plan: approve its current version, ask for a
// phase or a task to start, resume the work the plan worker stopped on.
// Each tells the pages that the plan changed.
import { backendClient, dataOrThrow } from "@/platform/backend";
import type { ProjectPlan } from "../model/planTypes";
import { emitProjectPlanChanged } from "./planQuery";

type PlanRef = Pick<ProjectPlan, "id" | "project_id" | "version">;

async function callPlanRpc(plan: PlanRef, name: string, args: Record<string, unknown>): Promise<void> {
  dataOrThrow(await backendClient.rpc(name, args));
  emitProjectPlanChanged(plan.project_id);
}

export function approveProjectPlan(plan: PlanRef): Promise<void> {
  return callPlanRpc(plan, "approve_project_plan", { p_plan_id: plan.id, p_expected_version: plan.version });
}

export function requestProjectPlanStart(plan: PlanRef, phaseKey: string, taskKey: string | null): Promise<void> {
  return callPlanRpc(plan, "request_project_plan_start", {
    p_plan_id: plan.id,
    p_expected_version: plan.version,
    p_phase_key: phaseKey,
    p_task_key: taskKey,
  });
}

export function resumeProjectPlanWork(plan: PlanRef, taskId: string | null): Promise<void> {
  return callPlanRpc(plan, "resume_project_plan_work", { p_plan_id: plan.id, p_task_id: taskId });
}

/** The keys asked to start for this version; requests made for an older version no longer count. */
export function requestedStartKeys(plan: Pick<ProjectPlan, "version" | "start_requests">): Set<string> {
  return new Set(
    Object.entries(plan.start_requests ?? {})
      .filter(([, request]) => request?.version === plan.version)
      .map(([key]) => key),
  );
}

/** Deletes the project's plan, while this is still its newest version. */
export function deleteProjectPlan(plan: PlanRef): Promise<void> {
  return callPlanRpc(plan, "delete_project_plan", {
    p_project_id: plan.project_id,
    p_expected_plan_id: plan.id,
    p_expected_version: plan.version,
  });
}
