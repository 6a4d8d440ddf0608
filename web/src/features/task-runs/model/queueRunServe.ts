import { translate } from "@/platform/i18n/translator";
import type { TaskRunContext } from "./taskRun";

/** A queue-run row as the runner reads it; a row that does not read is ignored. */
export type DesktopQueueRun = {
  id: string;
  runner_id: string;
  account_id: string;
  project_ids: string[];
  status: "pending" | "accepted" | "failed";
  message: string | null;
  requested_by: string;
};

const STATUSES = new Set(["pending", "accepted", "failed"]);

function text(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

export function parseDesktopQueueRun(row: Record<string, unknown>): DesktopQueueRun | null {
  const id = text(row.id);
  const runnerId = text(row.runner_id);
  const accountId = text(row.account_id);
  const requestedBy = text(row.requested_by);
  const projectIds = Array.isArray(row.project_ids) ? row.project_ids.filter((entry) => text(entry) !== null) : [];
  if (!id || !runnerId || !accountId || !requestedBy || projectIds.length === 0) return null;
  if (typeof row.status !== "string" || !STATUSES.has(row.status)) return null;
  return {
    id,
    runner_id: runnerId,
    account_id: accountId,
    project_ids: projectIds as string[],
    status: row.status as DesktopQueueRun["status"],
    message: text(row.message),
    requested_by: requestedBy,
  };
}

export type QueueProject = {
  id: string;
  name: string | null;
  description?: string | null;
  git_primary_branch: string | null;
};

export type ServeQueueRunOptions = {
  run: DesktopQueueRun;
  activeRunnerId: string | null;
  userId: string;
  requesterName: string;
  gitUser: TaskRunContext["gitUser"];
  gitUserFor?: (projectId: string) => TaskRunContext["gitUser"] | null;
  fallbackModel?: TaskRunContext["fallbackModel"];
  loadProjects: (ids: string[]) => Promise<QueueProject[]>;
  localPathFor: (projectId: string) => string | null;
  isBusy: (projectId: string) => boolean;
  startQueue: (context: TaskRunContext) => Promise<void>;
  /** Settles the run while it is pending; false when it was settled already (the requester gave up). */
  settle: (runId: string, status: "accepted" | "failed", message: string | null) => Promise<boolean>;
};

/** The context each queue of a queue run runs with: the requester's tasks, each claimed for them. */
export function queueRunContext(run: DesktopQueueRun, runnerUserId: string, requesterName: string) {
  return {
    assigneeUserId: run.requested_by,
    desktopQueueRunId: run.id,
    remoteRun: {
      requestId: run.id,
      requesterId: run.requested_by,
      requesterName,
      isolated: run.requested_by !== runnerUserId,
    },
  };
}

/**
 * Answers a queue run addressed to this computer: refused when no project
 * can run here, otherwise accepted (naming the projects left out) and the
 * queues started. A run the requester already gave up on starts nothing.
 */
export async function serveDesktopQueueRun(options: ServeQueueRunOptions): Promise<"ignored" | "failed" | "accepted"> {
  const { run } = options;
  if (!options.activeRunnerId || run.runner_id !== options.activeRunnerId || run.status !== "pending") return "ignored";
  const found = new Map((await options.loadProjects(run.project_ids)).map((project) => [project.id, project]));
  const projects = run.project_ids.flatMap((id) => {
    const project = found.get(id);
    return project ? [{ ...project, name: project.name?.trim() || translate("common.project") }] : [];
  });
  const withoutFolder = projects.filter((project) => !options.localPathFor(project.id));
  const busy = projects.filter((project) => options.localPathFor(project.id) && options.isBusy(project.id));
  const runnable = projects.filter((project) => options.localPathFor(project.id) && !options.isBusy(project.id));
  if (runnable.length === 0) {
    const reason =
      withoutFolder.length > 0 && busy.length === 0
        ? translate("desktop.queueNoLocalFolder")
        : translate("desktop.queueAlreadyBusy");
    await options.settle(run.id, "failed", reason);
    return "failed";
  }
  const names = (list: typeof projects) => list.map((project) => project.name).join(", ");
  const parts = [
    withoutFolder.length ? translate("desktop.queueWithoutFolder", { names: names(withoutFolder) }) : "",
    busy.length ? translate("desktop.queueAlreadyRunningList", { names: names(busy) }) : "",
  ].filter(Boolean);
  if (!(await options.settle(run.id, "accepted", parts.length ? parts.join(". ") : null))) return "ignored";
  const extra = queueRunContext(run, options.userId, options.requesterName);
  await Promise.all(
    runnable.map((project) =>
      options.startQueue({
        ...extra,
        projectId: project.id,
        projectName: project.name,
        projectDescription: project.description ?? null,
        gitPrimaryBranch: project.git_primary_branch,
        accountId: run.account_id,
        userId: options.userId,
        gitUser: options.gitUserFor?.(project.id) ?? options.gitUser,
        localPath: options.localPathFor(project.id),
        fallbackModel: options.fallbackModel ?? null,
      }),
    ),
  );
  return "accepted";
}
