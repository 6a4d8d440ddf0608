// The entry through which Autopilot starts a task's executing agent with no
// person at the keyboard: the task must be ready for it (a local folder,
// acceptance criteria, a prepared tester, an assigned executor, ready
// dependencies), then it runs as any task run, local and non-interactive.
import {
  gitBranchSnapshot,
  storedProjectGitIdentity,
  taskDependencyBranches,
  taskDependencyError,
  type GitTask,
} from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import {
  abortTaskRun,
  loadProjectBoard,
  runTaskAgent,
  taskRunDeps,
  type ProjectBoard,
  type RunOutcome,
  type RunTaskRecord,
  type TaskRunContext,
  type TaskRunOptions,
} from "@/features/task-runs";
import type { BoardColumnConfig } from "@/features/tasks";
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { readPersistedSetting } from "@/platform/store/persistedSetting";

/** A dependency is not ready yet: the execution waits on it instead of failing. */
export class TaskDependencyWait extends Error {
  constructor(
    readonly dependencyId: string,
    message: string,
  ) {
    super(message);
    this.name = "TaskDependencyWait";
  }
}

export type AutonomousProject = {
  id: string;
  name: string;
  description: string | null;
  git_primary_branch: string | null;
  git_enabled: boolean | null;
};

export type AutonomousRun = {
  project: AutonomousProject;
  accountId: string;
  userId: string;
  taskId: string;
  message: string;
  signal: AbortSignal;
  agentId?: string | null;
  visibleMessage?: string | null;
  executionManaged?: boolean;
  executorAgentId?: string | null;
};

type TesterRecord = { tester_agent_id: string | null; status: string | null };

export type AutonomousRunServices = {
  localPath: (userId: string, projectId: string) => string | null;
  loadBoard: (context: { accountId: string; projectId: string }) => Promise<ProjectBoard>;
  testerRecord: (taskId: string, userId: string) => Promise<TesterRecord | null>;
  branchHead: (cwd: string, ref: string) => Promise<{ head?: string | null; error?: string | null }>;
  runTask: (
    context: TaskRunContext,
    task: RunTaskRecord,
    message: string,
    options: TaskRunOptions,
  ) => Promise<RunOutcome>;
};

async function readTesterRecord(taskId: string, userId: string): Promise<TesterRecord | null> {
  const { data, error } = await backendClient
    .from("office_task_reviews")
    .select("tester_agent_id,status")
    .eq("task_id", taskId)
    .eq("user_id", userId)
    .maybeSingle();
  if (error) throw error;
  return (data as TesterRecord | null) ?? null;
}

export const LIVE_RUN_SERVICES: AutonomousRunServices = {
  localPath: (userId, projectId) => readPersistedSetting(projectLocalPaths, userId)[projectId] ?? null,
  loadBoard: loadProjectBoard,
  testerRecord: readTesterRecord,
  branchHead: (cwd, ref) => gitBranchSnapshot(cwd, ref, null, null, { fetchRemote: true }),
  runTask: (context, task, message, options) => runTaskAgent(context, task, message, options, taskRunDeps()),
};

/** Stops the task's agent run in this window, whoever started it. */
export const abortTaskAgent = abortTaskRun;

/**
 * Resolves when every dependency of the task is ready: by the board's rule,
 * and with git by a reference this folder's repository can resolve after a
 * fetch. A dependency still in the project that is not ready yet is a wait.
 */
export async function assertTaskDependenciesReady(
  task: RunTaskRecord,
  tasks: readonly RunTaskRecord[],
  columns: BoardColumnConfig,
  gitEnabled: boolean,
  folder: string,
  branchHead: AutonomousRunServices["branchHead"] = LIVE_RUN_SERVICES.branchHead,
): Promise<void> {
  const all = tasks as unknown as GitTask[];
  for (const dependencyId of task.dependencies ?? []) {
    const single = { ...task, dependencies: [dependencyId] } as unknown as GitTask;
    const blocker = taskDependencyError(single, all, columns);
    if (blocker) {
      if (tasks.some((entry) => entry.id === dependencyId)) throw new TaskDependencyWait(dependencyId, blocker);
      throw new Error(blocker);
    }
    if (!gitEnabled) continue;
    for (const source of taskDependencyBranches(single, all, columns)) {
      const ref = source.headCommit ?? source.branch;
      const snapshot = await branchHead(folder, ref);
      if (snapshot.error) throw new Error(snapshot.error);
      if (!snapshot.head) {
        throw new TaskDependencyWait(dependencyId, translate("autonomy.dependencyRefMissing", { ref }));
      }
    }
  }
}

function executorOf(run: AutonomousRun, task: RunTaskRecord, testerId: string | null): string {
  const assigned = (task.agent_ids ?? []) as string[];
  const possible = run.executorAgentId
    ? assigned.filter((id) => id === run.executorAgentId)
    : assigned.filter((id) => id !== testerId);
  const executor = run.agentId ?? possible[0];
  if (!executor || !possible.includes(executor)) throw new Error(translate("autonomy.chooseExecutor"));
  return executor;
}

/** Checks the task is ready for autonomous work and runs its executor; the outcome "done" means it reached review. */
export async function runAutonomousTask(
  run: AutonomousRun,
  services: AutonomousRunServices = LIVE_RUN_SERVICES,
): Promise<RunOutcome> {
  const { project } = run;
  const folder = services.localPath(run.userId, project.id);
  if (!folder) throw new Error(translate("autonomy.localFolderRequired"));
  const board = await services.loadBoard({ accountId: run.accountId, projectId: project.id });
  const task = board.tasks.find((entry) => entry.id === run.taskId && entry.project_id === project.id);
  if (!task) throw new Error(translate("autonomy.taskUnavailable"));
  const checklist = task.review_checklist;
  if (!Array.isArray(checklist) || checklist.length === 0) throw new Error(translate("autonomy.checklistRequired"));
  const tester = await services.testerRecord(task.id, run.userId);
  if (!tester?.tester_agent_id || tester.status === "preparing" || tester.status === "running") {
    throw new Error(translate("autonomy.testerRequired"));
  }
  const executor = executorOf(run, task, tester.tester_agent_id);
  run.signal.throwIfAborted();
  if (run.agentId && (task.dependencies ?? []).length > 0) {
    await assertTaskDependenciesReady(
      task,
      board.tasks,
      board.config,
      project.git_enabled === true,
      folder,
      services.branchHead,
    );
    run.signal.throwIfAborted();
  }
  const context: TaskRunContext = {
    projectId: project.id,
    projectName: project.name,
    projectDescription: project.description,
    gitPrimaryBranch: project.git_primary_branch,
    accountId: run.accountId,
    userId: run.userId,
    localPath: folder,
    gitUser: storedProjectGitIdentity(project.id, run.userId),
  };
  return services.runTask(context, task, run.message, {
    executionManaged: run.executionManaged ?? false,
    interactive: false,
    allowRemote: false,
    agentId: executor,
    ...(run.visibleMessage ? { visibleMessage: run.visibleMessage } : {}),
  });
}
