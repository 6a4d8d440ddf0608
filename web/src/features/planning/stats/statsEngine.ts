// The statistics of an account's work, computed from its projects, their tasks and the board's column roles.
import { agentRoleOf, normalizeColumnKey, type AgentRole } from "@/features/tasks";

export interface StatsTask {
  id: string;
  project_id: string;
  name: string;
  status: string;
  progress: number;
  start_date: string;
  end_date: string;
  updated_at: string;
  assignee_ids: readonly string[];
  agent_ids: readonly string[];
  agent_run_ms: unknown;
  git_branch: string | null;
  git_changed_files: unknown;
  git_additions: unknown;
  git_deletions: unknown;
}

export interface TaskStamp {
  created_at: string;
  archived_at: string | null;
  classification: string | null;
}

export interface StatsColumn {
  key: string;
  role: string | null;
}

export interface StatsAgent {
  id: string;
  name: string;
  avatar: string | null;
}

export interface StatsInput<Activity = unknown, Message = unknown> {
  projects: readonly { id: string; name: string }[];
  tasks: readonly StatsTask[];
  stamps: readonly TaskStamp[];
  /** The account's columns in their configured order. */
  columns: readonly StatsColumn[];
  agents: readonly StatsAgent[];
  userId: string | null;
  /** The local calendar day, YYYY-MM-DD. */
  today: string;
  now: Date;
  activity: readonly Activity[];
  messages: readonly Message[];
}

export type Health = "critical" | "warning" | "healthy";
export type AttentionKind = "blocked" | "overdue" | "today" | "upcoming";

export interface ProjectHealth {
  id: string;
  name: string;
  progress: number;
  openTasks: number;
  overdueTasks: number;
  blockedTasks: number;
  dueSoonTasks: number;
  health: Health;
}

export interface AttentionTask {
  id: string;
  projectId: string;
  projectName: string;
  name: string;
  endDate: string;
  status: string;
  progress: number;
  assigneeCount: number;
  kind: AttentionKind;
}

export interface AgentWorkTask {
  id: string;
  projectId: string;
  projectName: string;
  name: string;
  status: string;
  stage: AgentRole;
  agentNames: string[];
  gitBranch: string | null;
  changedFiles: number;
  additions: number;
  deletions: number;
  runMs: number;
  updatedAt: string;
  readyToMerge: boolean;
}

export interface AgentHours {
  agentId: string;
  name: string;
  avatar: string | null;
  runMs: number;
  taskCount: number;
}

export interface Statistics<Activity = unknown, Message = unknown> {
  totalProjects: number;
  totalTasks: number;
  taskCounts: { total: number; archived: number; week: number; month: number; year: number };
  overdueTasks: number;
  dueTodayTasks: number;
  dueSoonTasks: number;
  myTasks: number;
  myOverdueTasks: number;
  myDueTodayTasks: number;
  blockedTasks: number;
  reviewTasks: number;
  unassignedTasks: number;
  completedTasks: number;
  completionRate: number;
  avgProgress: number;
  activeProjects: number;
  mergeReadyTasks: number;
  totalAgentRunMs: number;
  agentChangedFiles: number;
  agentAdditions: number;
  agentDeletions: number;
  tasksByStatus: { status: string; count: number }[];
  projectProgress: ProjectHealth[];
  attentionTasks: AttentionTask[];
  agentWorkTasks: AgentWorkTask[];
  agentHours: AgentHours[];
  recentActivity: Activity[];
  recentMessages: Message[];
}

const DAY_MS = 86_400_000;

/** The day `days` after a YYYY-MM-DD day. */
export function addDays(day: string, days: number): string {
  const [year, month, date] = day.split("-").map(Number);
  const next = new Date(Date.UTC(year, month - 1, date) + days * DAY_MS);
  return next.toISOString().slice(0, 10);
}

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const fileCount = (value: unknown) => (Array.isArray(value) ? value.length : count(value));
const runTime = (value: unknown) => {
  const number = typeof value === "string" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) && number > 0 ? Math.floor(number) : 0;
};
const dayOf = (value: string) => value.slice(0, 10);

function taskCounts(stamps: readonly TaskStamp[], now: Date): Statistics["taskCounts"] {
  const counts = { total: 0, archived: 0, week: 0, month: 0, year: 0 };
  const nowMs = now.getTime();
  const weekStart = nowMs - 7 * DAY_MS;
  const monthStart = new Date(now.getFullYear(), now.getMonth(), 1).getTime();
  const yearStart = new Date(now.getFullYear(), 0, 1).getTime();
  for (const stamp of stamps) {
    if (stamp.classification === "temporary") continue;
    counts.total += 1;
    if (stamp.archived_at) counts.archived += 1;
    const created = Date.parse(stamp.created_at);
    if (Number.isNaN(created) || created > nowMs) continue;
    if (created >= weekStart) counts.week += 1;
    if (created >= monthStart) counts.month += 1;
    if (created >= yearStart) counts.year += 1;
  }
  return counts;
}

const ATTENTION_ORDER: AttentionKind[] = ["blocked", "overdue", "today", "upcoming"];
const HEALTH_ORDER: Health[] = ["critical", "warning", "healthy"];

function healthOf(project: Omit<ProjectHealth, "health">): Health {
  if (project.blockedTasks > 0 || project.overdueTasks > 0) return "critical";
  return project.dueSoonTasks > 0 ? "warning" : "healthy";
}

export function emptyStatistics<A, M>(columns: readonly StatsColumn[]): Statistics<A, M> {
  return computeStatistics<A, M>({
    projects: [],
    tasks: [],
    stamps: [],
    columns,
    agents: [],
    userId: null,
    today: "1970-01-01",
    now: new Date(0),
    activity: [],
    messages: [],
  });
}

export function computeStatistics<A, M>(input: StatsInput<A, M>): Statistics<A, M> {
  const { today } = input;
  const weekEnd = addDays(today, 7);
  const roleOf = new Map(input.columns.map((column) => [normalizeColumnKey(column.key), agentRoleOf(column.role)]));
  const role = (status: string): AgentRole => roleOf.get(status) ?? "none";
  const projectName = new Map(input.projects.map((project) => [project.id, project.name]));
  const agentById = new Map(input.agents.map((agent) => [agent.id, agent]));

  const byStatus = new Map<string, number>(input.columns.map((column) => [normalizeColumnKey(column.key), 0]));
  const perProject = new Map(
    input.projects.map((project) => [
      project.id,
      { progressSum: 0, taskCount: 0, openTasks: 0, overdueTasks: 0, blockedTasks: 0, dueSoonTasks: 0, active: false },
    ]),
  );
  const hours = new Map<string, AgentHours>();
  const attention: AttentionTask[] = [];
  const agentWork: AgentWorkTask[] = [];
  const stats = {
    overdueTasks: 0,
    dueTodayTasks: 0,
    dueSoonTasks: 0,
    myTasks: 0,
    myOverdueTasks: 0,
    myDueTodayTasks: 0,
    blockedTasks: 0,
    reviewTasks: 0,
    unassignedTasks: 0,
    completedTasks: 0,
    mergeReadyTasks: 0,
    totalAgentRunMs: 0,
    agentChangedFiles: 0,
    agentAdditions: 0,
    agentDeletions: 0,
  };
  let progressSum = 0;

  for (const task of input.tasks) {
    const status = normalizeColumnKey(task.status);
    const stage = role(status);
    const done = stage === "done";
    const end = dayOf(task.end_date);
    const start = dayOf(task.start_date);
    const mine = input.userId !== null && task.assignee_ids.includes(input.userId);
    const project = perProject.get(task.project_id);
    byStatus.set(status, (byStatus.get(status) ?? 0) + 1);
    progressSum += count(task.progress);
    if (mine) stats.myTasks += 1;
    if (done) stats.completedTasks += 1;
    if (project) {
      project.progressSum += count(task.progress);
      project.taskCount += 1;
      if (stage === "run" || (!done && start <= today && today <= end)) project.active = true;
    }
    if (!done) {
      const overdue = end < today;
      const dueToday = end === today;
      const dueSoon = end > today && end <= weekEnd;
      if (overdue) stats.overdueTasks += 1;
      if (dueToday) stats.dueTodayTasks += 1;
      if (dueSoon) stats.dueSoonTasks += 1;
      if (mine && overdue) stats.myOverdueTasks += 1;
      if (mine && dueToday) stats.myDueTodayTasks += 1;
      if (stage === "error") stats.blockedTasks += 1;
      if (stage === "review") stats.reviewTasks += 1;
      if (task.assignee_ids.length === 0 && task.agent_ids.length === 0) stats.unassignedTasks += 1;
      if (project) {
        project.openTasks += 1;
        if (overdue) project.overdueTasks += 1;
        if (stage === "error") project.blockedTasks += 1;
        if (dueToday || dueSoon) project.dueSoonTasks += 1;
      }
      const kind: AttentionKind | null =
        stage === "error" ? "blocked" : overdue ? "overdue" : dueToday ? "today" : dueSoon ? "upcoming" : null;
      if (kind)
        attention.push({
          id: task.id,
          projectId: task.project_id,
          projectName: projectName.get(task.project_id) ?? "",
          name: task.name,
          endDate: end,
          status,
          progress: count(task.progress),
          assigneeCount: task.assignee_ids.length + task.agent_ids.length,
          kind,
        });
    }
    const runMs = runTime(task.agent_run_ms);
    if (task.agent_ids.length > 0 || runMs > 0 || task.git_branch) {
      const readyToMerge = stage === "review" && Boolean(task.git_branch);
      if (readyToMerge) stats.mergeReadyTasks += 1;
      const changedFiles = fileCount(task.git_changed_files);
      stats.totalAgentRunMs += runMs;
      stats.agentChangedFiles += changedFiles;
      stats.agentAdditions += count(task.git_additions);
      stats.agentDeletions += count(task.git_deletions);
      shareRunTime(task.agent_ids, runMs, agentById, hours);
      agentWork.push({
        id: task.id,
        projectId: task.project_id,
        projectName: projectName.get(task.project_id) ?? "",
        name: task.name,
        status,
        stage,
        agentNames: task.agent_ids.flatMap((id) => (agentById.has(id) ? [agentById.get(id)!.name] : [])),
        gitBranch: task.git_branch,
        changedFiles,
        additions: count(task.git_additions),
        deletions: count(task.git_deletions),
        runMs,
        updatedAt: task.updated_at,
        readyToMerge,
      });
    }
  }

  const totalTasks = input.tasks.length;
  const projectProgress = input.projects.map((project) => {
    const figures = perProject.get(project.id)!;
    const entry = {
      id: project.id,
      name: project.name,
      progress: figures.taskCount ? Math.round(figures.progressSum / figures.taskCount) : 0,
      openTasks: figures.openTasks,
      overdueTasks: figures.overdueTasks,
      blockedTasks: figures.blockedTasks,
      dueSoonTasks: figures.dueSoonTasks,
    };
    return { ...entry, health: healthOf(entry) };
  });

  return {
    totalProjects: input.projects.length,
    totalTasks,
    taskCounts: taskCounts(input.stamps, input.now),
    ...stats,
    completionRate: totalTasks ? Math.round((stats.completedTasks / totalTasks) * 100) : 0,
    avgProgress: totalTasks ? Math.round(progressSum / totalTasks) : 0,
    activeProjects: [...perProject.values()].filter((project) => project.active).length,
    tasksByStatus: [...byStatus].map(([status, amount]) => ({ status, count: amount })),
    projectProgress: projectProgress
      .sort(
        (a, b) =>
          HEALTH_ORDER.indexOf(a.health) - HEALTH_ORDER.indexOf(b.health) ||
          b.blockedTasks - a.blockedTasks ||
          b.overdueTasks - a.overdueTasks ||
          b.dueSoonTasks - a.dueSoonTasks ||
          a.progress - b.progress,
      )
      .slice(0, 4),
    attentionTasks: attention
      .sort(
        (a, b) =>
          ATTENTION_ORDER.indexOf(a.kind) - ATTENTION_ORDER.indexOf(b.kind) ||
          a.endDate.localeCompare(b.endDate) ||
          a.name.localeCompare(b.name, "it"),
      )
      .slice(0, 8),
    agentWorkTasks: agentWork
      .sort(
        (a, b) =>
          Number(b.readyToMerge) - Number(a.readyToMerge) ||
          b.updatedAt.localeCompare(a.updatedAt) ||
          a.name.localeCompare(b.name, "it"),
      )
      .slice(0, 8),
    agentHours: [...hours.values()].sort((a, b) => b.runMs - a.runMs || a.name.localeCompare(b.name, "it")),
    recentActivity: input.activity.slice(0, 12),
    recentMessages: input.messages.slice(0, 8),
  };
}

/** Each agent gets an equal whole share of the run time; the first also gets the remainder. */
function shareRunTime(
  agentIds: readonly string[],
  runMs: number,
  agents: ReadonlyMap<string, StatsAgent>,
  hours: Map<string, AgentHours>,
): void {
  if (agentIds.length === 0) return;
  const share = Math.floor(runMs / agentIds.length);
  const remainder = runMs - share * agentIds.length;
  agentIds.forEach((agentId, index) => {
    const part = share + (index === 0 ? remainder : 0);
    const agent = agents.get(agentId);
    const entry = hours.get(agentId) ?? {
      agentId,
      name: agent?.name ?? agentId,
      avatar: agent?.avatar ?? null,
      runMs: 0,
      taskCount: 0,
    };
    entry.runMs += part;
    if (part > 0) entry.taskCount += 1;
    hours.set(agentId, entry);
  });
}

/** "45s", "2m 5s", "3m", "1h 20m", "2h". */
export function formatDuration(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  if (seconds < 60) return `${seconds}s`;
  if (seconds < 3600) {
    const rest = seconds % 60;
    return rest ? `${Math.floor(seconds / 60)}m ${rest}s` : `${Math.floor(seconds / 60)}m`;
  }
  const minutes = Math.floor((seconds % 3600) / 60);
  return minutes ? `${Math.floor(seconds / 3600)}h ${minutes}m` : `${Math.floor(seconds / 3600)}h`;
}

/** Open tasks due later than a week: what the deadline bar shows after overdue, today and the next seven days. */
export function laterThanAWeek(stats: Statistics): number {
  const open = stats.totalTasks - stats.completedTasks;
  return Math.max(0, open - stats.overdueTasks - stats.dueTodayTasks - stats.dueSoonTasks);
}
