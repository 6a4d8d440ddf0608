// The figures of the plan page's progress panel.
import {
  phaseProgressSummary,
  phaseTaskRows,
  type PhaseTaskRow,
  type PlanBoardTask,
  type PlanPhaseRow,
  type PlanTaskLink,
  type ProjectPlan,
} from "@/features/project-plan";

export interface PlanProgressFigures {
  rows: PhaseTaskRow[];
  completed: number;
  active: number;
  attention: number;
  pending: number;
  blockedPhases: PlanPhaseRow[];
  /** The titles of the phases in review whose tasks are all completed: their integrated check is left. */
  integrationChecks: string[];
}

/** The figures of the progress panel: tasks by kind, blocked phases, a ready plan and an unshown worker error count as attention. */
export function planProgressFigures(
  plan: ProjectPlan,
  phases: readonly PlanPhaseRow[],
  links: readonly PlanTaskLink[],
  tasks: ReadonlyMap<string, PlanBoardTask>,
): PlanProgressFigures {
  const rows = plan.document.phases.flatMap((phase) => phaseTaskRows(phase, links, tasks));
  const count = (...kinds: string[]) => rows.filter((row) => kinds.includes(row.progress.kind)).length;
  const blockedPhases = phases.filter((row) => row.status === "blocked");
  const errorUnshown = !!plan.worker_error && !phases.some((row) => row.error === plan.worker_error);
  return {
    rows,
    completed: count("completed"),
    active: count("active", "review"),
    attention: count("attention") + blockedPhases.length + (plan.status === "ready" ? 1 : 0) + (errorUnshown ? 1 : 0),
    pending: count("pending"),
    blockedPhases,
    integrationChecks: plan.document.phases
      .filter((phase) => {
        const row = phases.find((candidate) => candidate.phase_key === phase.key);
        const summary = phaseProgressSummary(phase, row, links, tasks);
        return summary.kind === "review" && summary.total > 0 && summary.completed === summary.total;
      })
      .map((phase) => phase.title),
  };
}
