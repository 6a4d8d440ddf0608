// A project plan as the pages read it: the newest version's document, the
// state of each phase and the board task each plan task is linked to.

export type PlanStatus = "draft" | "approved" | "active" | "ready" | "completed" | "superseded";

export interface PlanDocumentTask {
  key: string;
  title: string;
  endDate: string;
  existingTaskId: string | null;
}

export interface PlanDocumentPhase {
  key: string;
  title: string;
  endDate: string;
  tasks: PlanDocumentTask[];
}

export interface PlanDocument {
  phases: PlanDocumentPhase[];
  deadline: string | null;
}

export interface ProjectPlan {
  id: string;
  project_id: string;
  version: number;
  status: PlanStatus;
  worker_error: string | null;
  document: PlanDocument;
  /** The document as stored, for the checks the plan view runs. */
  stored?: unknown;
  approved_by?: string | null;
  planner_agent_id?: string | null;
  root_task_id?: string | null;
  /** plan phase key or task key -> the version it was asked for */
  start_requests?: Record<string, { version: number }>;
  revision_note?: string | null;
  created_at?: string;
  action_status?: string;
  /** The newest published revision of this plan's document; null when it has none. */
  publishedRevision?: number | null;
}

export interface PlanPhaseRow {
  plan_id: string;
  phase_key: string;
  status: string;
  repair_round: number;
  report: { checks?: Array<{ status?: string }> } | null;
  error: string | null;
}

export interface PlanTaskLink {
  plan_id: string;
  task_key: string;
  task_id: string | null;
  phase_key: string | null;
  assignment_error: string | null;
  assignment_attempts: number;
  repair_evidence: unknown[] | null;
  /** {criteria} when a person approved the linked task's checklist by hand. */
  human_override?: { criteria?: unknown } | null;
}

export interface ProjectPlans {
  plan: ProjectPlan | null;
  phases: PlanPhaseRow[];
  links: PlanTaskLink[];
}
