// The figures of a project's overview, computed from its current plan: each
// plan task's progress, the phases and the plan's own milestones.
import {
  phaseTaskRows,
  type PhaseTaskRow,
  type PlanBoardTask,
  type PlanPhaseRow,
  type PlanProgressKind,
  type PlanTaskLink,
  type ProjectPlan,
} from "@/features/project-plan";
import { translate } from "@/platform/i18n/translator";
import {
  boardOverview,
  type OverviewColumn,
  type OverviewRoles,
  type OverviewRow,
  type OverviewTask,
  type ProjectOverview,
} from "./overview";

/** A board task with what the plan's progress reads of it. */
export type PlanOverviewTask = OverviewTask & PlanBoardTask;

const KINDS: ReadonlyArray<{ kind: PlanProgressKind; title: string; color: string }> = [
  { kind: "completed", title: "projectPlan.progress_completed", color: "#10b981" },
  { kind: "active", title: "projectPlan.progress_active", color: "#3b82f6" },
  { kind: "review", title: "projectPlan.progress_review", color: "#8b5cf6" },
  { kind: "attention", title: "projectPlan.progress_attention", color: "#d97706" },
  { kind: "pending", title: "projectPlan.progress_pending", color: "#94a3b8" },
];

/** The reasons with a text of their own; any other reason is an error text shown as it is. */
const REASON_TEXTS: Readonly<Record<string, string>> = {
  approval: "projectPlan.reason_approval",
  approval_other: "projectPlan.reason_approval_other",
  migration: "projectPlan.reason_migration",
  drift: "projectPlan.reason_drift",
  unavailable: "projectPlan.reason_unavailable",
  blocked: "projectPlan.reason_blocked",
};

function detailOf(reason: string): string {
  return Object.hasOwn(REASON_TEXTS, reason) ? translate(REASON_TEXTS[reason]) : reason;
}

function item(fields: Partial<OverviewRow> & Pick<OverviewRow, "id" | "name">): OverviewRow {
  return { end_date: "", boardColumn: "attention", detail: "", milestone: false, approval: false, ...fields };
}

function overviewRowOf(row: PhaseTaskRow, tasks: ReadonlyMap<string, PlanOverviewTask>): OverviewRow {
  const { progress, task, phase } = row;
  const board = progress.taskId ? tasks.get(progress.taskId) : undefined;
  const live = board !== undefined && !board.archived_at;
  return {
    id: progress.taskId ?? "plan-task:" + task.key,
    name: task.title,
    end_date: task.endDate,
    boardColumn: progress.kind,
    task_number: board?.task_number ?? null,
    ...(live ? {} : { planPhaseKey: phase.key }),
    detail: detailOf(progress.reason),
    milestone: false,
    approval: progress.reason === "approval" || progress.reason === "approval_other",
  };
}

function byEndDateThenName(a: OverviewRow, b: OverviewRow): number {
  return a.end_date.localeCompare(b.end_date) || a.name.localeCompare(b.name);
}

function byEndDateMilestonesFirst(a: OverviewRow, b: OverviewRow): number {
  return (
    a.end_date.localeCompare(b.end_date) || Number(b.milestone) - Number(a.milestone) || a.name.localeCompare(b.name)
  );
}

/** The phases' own items: the blocked ones, and the milestones still ahead. */
function phaseItems(plan: ProjectPlan, phaseRows: readonly PlanPhaseRow[], today: string) {
  const blocked: OverviewRow[] = [];
  const upcoming: OverviewRow[] = [];
  for (const phase of plan.document.phases) {
    const state = phaseRows.find((row) => row.phase_key === phase.key);
    const fields = { name: phase.title, end_date: phase.endDate, planPhaseKey: phase.key, detail: state?.error ?? "" };
    if (state?.status === "blocked") blocked.push(item({ id: "plan-phase:" + phase.key, ...fields }));
    if (state?.status !== "verified" && phase.endDate && phase.endDate >= today) {
      upcoming.push(
        item({
          id: "plan-phase:" + phase.key,
          ...fields,
          boardColumn: state?.status === "active" ? "active" : "pending",
          milestone: true,
        }),
      );
    }
  }
  return { blocked, upcoming };
}

/** What the plan as a whole asks for: its worker's error, its approval, its final delivery and deadline. */
function planItems(plan: ProjectPlan, blockedPhases: readonly OverviewRow[], today: string) {
  const phases = plan.document.phases;
  const first = phases[0]?.key;
  const last = phases[phases.length - 1]?.key;
  const deadline = plan.document.deadline ?? "";
  const blocked: OverviewRow[] = [];
  const attention: OverviewRow[] = [];
  const upcoming: OverviewRow[] = [];
  if (plan.worker_error && !blockedPhases.some((phase) => phase.detail === plan.worker_error)) {
    const name = translate("projectOverview.planNeedsAttention");
    blocked.push(item({ id: "plan-error", name, planPhaseKey: last, detail: plan.worker_error }));
  }
  if (plan.status === "draft") {
    const name = translate("projectOverview.approvePlan");
    attention.push(
      item({ id: "plan-approval", name, planPhaseKey: first, detail: translate("projectOverview.approvePlanDetail") }),
    );
  }
  if (plan.status === "ready") {
    const latestEnd = phases.reduce((latest, phase) => (phase.endDate > latest ? phase.endDate : latest), "");
    attention.push(
      item({
        id: "plan-merge",
        name: translate("projectOverview.finalDelivery"),
        end_date: deadline || latestEnd,
        planPhaseKey: last,
        detail: translate("projectOverview.finalDeliveryDetail"),
      }),
    );
  }
  if (plan.status !== "completed" && deadline && deadline >= today) {
    const name = translate("projectOverview.planDeadline");
    upcoming.push(
      item({
        id: "plan-deadline",
        name,
        end_date: deadline,
        boardColumn: "pending",
        planPhaseKey: last,
        milestone: true,
      }),
    );
  }
  return { blocked, attention, upcoming };
}

/** The overview of a project with a plan, against today's local date. */
export function planOverview(
  plan: ProjectPlan,
  phaseRows: readonly PlanPhaseRow[],
  links: readonly PlanTaskLink[],
  detailTasks: readonly PlanOverviewTask[],
  allTasks: readonly OverviewTask[],
  columns: readonly OverviewColumn[],
  roles: OverviewRoles,
  today: string,
): ProjectOverview {
  const tasks = new Map(detailTasks.map((task) => [task.id, task]));
  const planRows = plan.document.phases.flatMap((phase) => phaseTaskRows(phase, links, tasks));
  const rows = planRows.map((row) => overviewRowOf(row, tasks));
  const referred = new Set(planRows.map((row) => row.progress.taskId));
  const { agents, userWorkload, agentWorkload } = boardOverview(
    allTasks.filter((task) => referred.has(task.id)),
    columns,
    roles,
    today,
  );

  const open = rows.filter((row) => row.boardColumn !== "completed");
  const overdue = open.filter((row) => row.end_date && row.end_date < today);
  const attentionRows = open.filter((row) => row.boardColumn === "attention" || overdue.includes(row));
  const phases = phaseItems(plan, phaseRows, today);
  const whole = planItems(plan, phases.blocked, today);
  const blocked = [...phases.blocked, ...whole.blocked];
  const count = (kind: PlanProgressKind) => rows.filter((row) => row.boardColumn === kind).length;
  const completed = count("completed");

  return {
    plan: { version: plan.version, status: plan.status },
    total: rows.length,
    completed,
    progress: rows.length ? Math.round((completed / rows.length) * 100) : 0,
    inProgress: count("active") + count("review"),
    blocked: attentionRows.filter((row) => !row.approval).length + blocked.length,
    awaitingApproval:
      rows.filter((row) => row.approval).length + (plan.status === "draft" || plan.status === "ready" ? 1 : 0),
    overdue: overdue.length,
    attention: [...attentionRows, ...blocked, ...whole.attention].sort(byEndDateThenName),
    upcoming: [
      ...open.filter((row) => row.end_date && row.end_date >= today),
      ...phases.upcoming,
      ...whole.upcoming,
    ].sort(byEndDateMilestonesFirst),
    distribution: KINDS.map(({ kind, title, color }) => ({
      id: kind,
      title: translate(title),
      color,
      count: count(kind),
    })),
    agents,
    userWorkload,
    agentWorkload,
  };
}

/** The status pill of a plan overview. */
export function planOverviewStatus(
  overview: ProjectOverview,
): "monitor" | "completedProject" | "onTrack" | "notStarted" {
  if (overview.attention.length > 0) return "monitor";
  if (overview.plan?.status === "completed") return "completedProject";
  return overview.completed > 0 || overview.inProgress > 0 ? "onTrack" : "notStarted";
}
