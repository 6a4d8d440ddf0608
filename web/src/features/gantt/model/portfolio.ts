// The portfolio chart: one row per project of the account, with a summary bar or the project's phases.
import type { AgentRole } from "@/features/tasks";
import { buildChartTasks, type ChartTask, type GanttSourceTask } from "./chartTasks";

export interface PortfolioProject {
  id: string;
  name: string;
  updated_at: string;
}

export interface PortfolioPerson {
  id: string;
  kind: "person" | "agent";
}

/** A bar of the portfolio: a project's summary or one of its phases. */
export interface PortfolioBar extends ChartTask {
  projectId: string;
  projectName: string;
  /** The most urgent column role among the phases (summary) or the phase's own role. */
  role: AgentRole;
  assignees: PortfolioPerson[];
  summary: boolean;
}

export interface PortfolioRow {
  project: PortfolioProject;
  color: string;
  assignees: PortfolioPerson[];
  phases: PortfolioBar[];
  summary: PortfolioBar;
  currentPhaseId: string | null;
}

export const PORTFOLIO_NO_COLOR = "#64748b";
const ROLE_URGENCY: AgentRole[] = ["run", "error", "review", "queue", "none", "done"];

/** Projects with a stored order first, ascending; then the rest, most recently updated first. */
export function orderProjects<T extends PortfolioProject>(
  projects: readonly T[],
  sortOrder: ReadonlyMap<string, number>,
): T[] {
  return [...projects].sort((a, b) => {
    const left = sortOrder.get(a.id);
    const right = sortOrder.get(b.id);
    if (left !== undefined && right !== undefined) return left - right;
    if (left !== undefined) return -1;
    if (right !== undefined) return 1;
    return b.updated_at.localeCompare(a.updated_at) || a.id.localeCompare(b.id);
  });
}

const urgency = (role: AgentRole) => ROLE_URGENCY.indexOf(role);

/**
 * Among the phases running today the one whose role is most urgent (ties to the later start);
 * else the next to start; else the one that ended last; else the first.
 */
export function currentPhase<T extends { start: string; end: string; role: AgentRole }>(
  phases: readonly T[],
  today: string,
): T | null {
  const running = phases.filter((phase) => phase.start <= today && today <= phase.end);
  if (running.length)
    return running.reduce((best, phase) =>
      urgency(phase.role) < urgency(best.role) ||
      (urgency(phase.role) === urgency(best.role) && phase.start > best.start)
        ? phase
        : best,
    );
  const upcoming = phases.filter((phase) => phase.start > today);
  if (upcoming.length) return upcoming.reduce((best, phase) => (phase.start < best.start ? phase : best));
  const ended = phases.filter((phase) => phase.end < today);
  if (ended.length) return ended.reduce((best, phase) => (phase.end > best.end ? phase : best));
  return phases[0] ?? null;
}

export interface PortfolioSourceTask extends GanttSourceTask {
  project_id: string;
  assignee_ids?: readonly string[];
  agent_ids?: readonly string[];
}

function peopleOf(tasks: readonly PortfolioSourceTask[]): PortfolioPerson[] {
  const seen = new Map<string, PortfolioPerson>();
  for (const task of tasks) {
    for (const id of task.assignee_ids ?? []) seen.set(`person:${id}`, { id, kind: "person" });
    for (const id of task.agent_ids ?? []) seen.set(`agent:${id}`, { id, kind: "agent" });
  }
  return [...seen.values()];
}

/**
 * The rows of the portfolio for the projects in their order. `matches` says which tasks pass the
 * page's filters; a project with none is left out. Bars span their tasks as the project chart does.
 */
export function buildPortfolioRows(input: {
  projects: readonly PortfolioProject[];
  tasks: readonly PortfolioSourceTask[];
  matches: (task: PortfolioSourceTask) => boolean;
  roleOf: (status: string) => AgentRole;
  today: string;
}): PortfolioRow[] {
  const byProject = new Map<string, PortfolioSourceTask[]>();
  for (const task of input.tasks) byProject.set(task.project_id, [...(byProject.get(task.project_id) ?? []), task]);
  const rows: PortfolioRow[] = [];
  for (const project of input.projects) {
    const all = byProject.get(project.id) ?? [];
    const chart = buildChartTasks(all, new Set(), input.today);
    const sourceOf = new Map(all.map((task) => [task.id, task]));
    const passing = chart.filter((row) => input.matches(sourceOf.get(row.id)!));
    if (passing.length === 0) continue;
    const bar = (row: ChartTask): PortfolioBar => {
      const source = sourceOf.get(row.id)!;
      return {
        ...row,
        projectId: project.id,
        projectName: project.name,
        role: input.roleOf(row.status),
        assignees: peopleOf([source]),
        summary: false,
      };
    };
    const phases = passing.filter((row) => row.depth === 0).map(bar);
    const current = currentPhase(phases, input.today);
    const start = passing.reduce((min, row) => (row.start < min ? row.start : min), passing[0].start);
    const end = passing.reduce((max, row) => (row.end > max ? row.end : max), passing[0].end);
    const roles = phases.map((phase) => phase.role);
    const summary: PortfolioBar = {
      ...(current ?? bar(passing[0])),
      id: `summary-${project.id}`,
      taskNumber: null,
      dependencies: [],
      parentId: null,
      start,
      end,
      progress: Math.round(passing.reduce((sum, row) => sum + row.progress, 0) / passing.length),
      depth: 0,
      hasChildren: phases.length > 0,
      projectId: project.id,
      projectName: project.name,
      role: roles.length ? roles.reduce((best, role) => (urgency(role) < urgency(best) ? role : best)) : "none",
      assignees: peopleOf(passing.map((row) => sourceOf.get(row.id)!)),
      summary: true,
    };
    const firstTask = chart[0] ? sourceOf.get(chart[0].id) : undefined;
    rows.push({
      project,
      color: firstTask?.color ?? PORTFOLIO_NO_COLOR,
      assignees: summary.assignees,
      phases,
      summary,
      currentPhaseId: current?.id ?? null,
    });
  }
  return rows;
}

/** The order after moving a row: the dragged project in the target's place. */
export function movedOrder(ids: readonly string[], draggedId: string, targetId: string): string[] {
  const from = ids.indexOf(draggedId);
  const to = ids.indexOf(targetId);
  if (from < 0 || to < 0 || from === to) return [...ids];
  const next = ids.filter((id) => id !== draggedId);
  next.splice(to, 0, draggedId);
  return next;
}

/** Phase dependency lines in one row: straight with room, curved over the row's top when tight. */
export function phaseArrowPath(from: { x: number; y: number }, to: { x: number; y: number }, rowTop: number): string {
  if (to.x - from.x >= 16) return `M ${from.x} ${from.y} L ${to.x} ${to.y}`;
  return `M ${from.x} ${from.y} C ${from.x + 14} ${rowTop}, ${to.x - 14} ${rowTop}, ${to.x} ${to.y}`;
}
