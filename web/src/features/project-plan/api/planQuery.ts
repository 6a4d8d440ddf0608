// Reading a project's plan: the newest version with its phase states and
// task links, and the window event that tells pages a plan changed.
import { backendClient, dataOrThrow, fetchAllPages, rowsOrThrow } from "@/platform/backend";
import { readPlanDocument } from "../model/planDocument";
import type { PlanPhaseRow, PlanTaskLink, ProjectPlan, ProjectPlans } from "../model/planTypes";

export const PROJECT_PLAN_CHANGED_EVENT = "plinthwick-project-plan-changed";

export function emitProjectPlanChanged(projectId: string): void {
  window.dispatchEvent(new CustomEvent(PROJECT_PLAN_CHANGED_EVENT, { detail: { projectId } }));
}

const PLAN_COLUMNS =
  "id, project_id, version, status, worker_error, document, approved_by, planner_agent_id, root_task_id, start_requests, revision_note, created_at, action_status";
const PHASE_COLUMNS = "plan_id, phase_key, status, repair_round, report, error";
const LINK_COLUMNS =
  "plan_id, task_key, task_id, phase_key, assignment_error, assignment_attempts, repair_evidence, human_override";

async function loadNewestPlan(projectId: string): Promise<ProjectPlan | null> {
  const rows = rowsOrThrow(
    await backendClient
      .from("project_plans")
      .select(PLAN_COLUMNS)
      .eq("project_id", projectId)
      .order("version", { ascending: false })
      .limit(1),
  ) as Array<Omit<ProjectPlan, "document"> & { document: unknown }>;
  const row = rows[0];
  return row ? { ...row, document: readPlanDocument(row.document), stored: row.document } : null;
}

/** Every row of one of the plan's companion tables, page by page. */
async function readPlanRows<T>(table: string, columns: string, orderedBy: string, planId: string): Promise<T[]> {
  const rows = await fetchAllPages((from, to) =>
    backendClient.from(table).select(columns).eq("plan_id", planId).order(orderedBy).range(from, to),
  );
  return dataOrThrow(rows) as T[];
}

/** The newest published revision of the plan document, or null when the newest is another document's. */
async function publishedRevisionOf(projectId: string, documentId: unknown): Promise<number | null> {
  const [row] = rowsOrThrow(
    await backendClient
      .from("project_document_revisions")
      .select("revision, document_id")
      .eq("project_id", projectId)
      .eq("kind", "plan")
      .order("revision", { ascending: false })
      .limit(1),
  ) as Array<{ revision: number; document_id: string | null }>;
  return row && row.document_id === documentId ? row.revision : null;
}

/** The project's current plan (its highest version, no history) with its phase states and task links. */
export async function loadProjectPlans(projectId: string): Promise<ProjectPlans> {
  const plan = await loadNewestPlan(projectId);
  if (!plan) return { plan: null, phases: [], links: [] };
  const documentId = (plan.stored as { id?: unknown } | null)?.id;
  const [phases, links, publishedRevision] = await Promise.all([
    readPlanRows<PlanPhaseRow>("project_plan_phases", PHASE_COLUMNS, "phase_key", plan.id),
    readPlanRows<PlanTaskLink>("project_plan_tasks", LINK_COLUMNS, "task_key", plan.id),
    publishedRevisionOf(projectId, documentId),
  ]);
  return { plan: { ...plan, publishedRevision }, phases, links };
}

/** One stored version of the plan, as the history lists it. */
export interface PlanVersion {
  id: string;
  version: number;
  status: string;
  created_at: string;
  revision_note: string | null;
  document: unknown;
}

/** Every version of the project's plan, newest first. */
export async function loadPlanVersions(projectId: string): Promise<PlanVersion[]> {
  const rows = await fetchAllPages((from, to) =>
    backendClient
      .from("project_plans")
      .select("id, version, status, created_at, revision_note, document")
      .eq("project_id", projectId)
      .order("version", { ascending: false })
      .range(from, to),
  );
  return dataOrThrow(rows) as PlanVersion[];
}
