import { runNowInstruction } from "@/features/agent-runs";
import { resolveProjectGitIdentity } from "@/features/git";
import { projectLocalPaths } from "@/features/project-settings";
import { normalizeColumnKey, type BoardColumnConfig } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { backendClient, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { hasAssignedAgents, isAssignedForQueue, isEnteringRunColumn, isLeavingRunColumn } from "../model/runRules";
import type { QueueDeps } from "../model/projectQueue";
import { runTaskInRunColumn } from "../model/taskRun";
import { loadProjectBoard } from "./runBackend";
import { abortTaskRun, taskRunDeps } from "./runServices";

export type ColumnAgentStep = {
  accountId: string | null;
  projectId: string | null;
  taskId: string;
  fromColumn: string | null;
  toColumn: string;
  map: BoardColumnConfig;
  userId?: string | null;
};

async function sessionUserId(): Promise<string | null> {
  const { data } = await backendClient.auth.getSession();
  return data.session?.user.id ?? null;
}

/** The user's name and e-mail for the commits; a read error counts as no profile. */
async function loadProfileFields(userId: string): Promise<{ full_name: string | null; email: string | null } | null> {
  const { data, error } = await backendClient
    .from("profiles")
    .select("full_name, email")
    .eq("id", userId)
    .maybeSingle<{ full_name: string | null; email: string | null }>();
  return error ? null : data;
}

type ProjectRow = { name: string | null; description: string | null; git_primary_branch: string | null };

/** What a run on this computer knows of the user and the project. */
async function runContextFor(accountId: string, projectId: string, userId: string) {
  const project = dataOrThrow(
    await backendClient
      .from("projects")
      .select("name, description, git_primary_branch")
      .eq("id", projectId)
      .single<ProjectRow>(),
  );
  const profile = await loadProfileFields(userId);
  const session = (await backendClient.auth.getSession()).data.session;
  return {
    accountId,
    userId,
    projectId,
    projectName: project.name || translate("common.project"),
    projectDescription: project.description,
    gitPrimaryBranch: project.git_primary_branch,
    gitUser: resolveProjectGitIdentity(projectId, profile, { id: userId, email: session?.user.email ?? null }),
    localPath: readPersistedSetting(projectLocalPaths, userId)[projectId] ?? null,
  };
}

/**
 * A card moved between columns: leaving the run column stops its run here;
 * entering it starts the task's run on this computer when the task is the
 * user's (or nobody's and has agents).
 */
export async function applyStatusColumnAgent(step: ColumnAgentStep, deps: QueueDeps = taskRunDeps()): Promise<void> {
  const { accountId, projectId } = step;
  if (!accountId || !projectId) return;
  const from = normalizeColumnKey(step.fromColumn);
  const to = normalizeColumnKey(step.toColumn);
  if (isLeavingRunColumn(from, to, step.map)) await abortTaskRun(projectId, step.taskId);
  if (!isEnteringRunColumn(from, to, step.map)) return;
  const board = await loadProjectBoard({ accountId, projectId });
  const task = board.tasks.find((entry) => entry.id === step.taskId);
  if (!task) return;
  // A task only people work on enters the column, and the user is told why nothing starts.
  if (!hasAssignedAgents(task)) {
    toast.info(translate("queue.assignAgent"));
    return;
  }
  const userId = step.userId ?? (await sessionUserId());
  if (!userId || !isAssignedForQueue(task, userId)) return;
  const context = await runContextFor(accountId, projectId, userId);
  await runTaskInRunColumn(context, task, board.config, runNowInstruction(), deps);
}

/**
 * A merge of the task's branch conflicted: its agent starts in the run
 * column (or where the task is) with the instruction to resolve it.
 */
export async function startConflictResolution(
  step: { accountId: string | null; projectId: string; taskId: string; instruction: string },
  deps: QueueDeps = taskRunDeps(),
): Promise<void> {
  const userId = await sessionUserId();
  if (!userId || !step.accountId) throw new Error(translate("workspace.loginToResolve"));
  const board = await loadProjectBoard({ accountId: step.accountId, projectId: step.projectId });
  const task = board.tasks.find((entry) => entry.id === step.taskId);
  if (!task) throw new Error(translate("workspace.mergeConflictStartFailed"));
  const context = await runContextFor(step.accountId, step.projectId, userId);
  await runTaskInRunColumn(context, task, board.config, step.instruction, deps);
}

/** The column step in the background: the move stands, a failure is shown. */
export function queueStatusColumnAgent(step: ColumnAgentStep): Promise<void> {
  void applyStatusColumnAgent(step).catch((failure: unknown) => {
    const message = failure instanceof Error ? failure.message.trim() : "";
    toast.error(message || translate("workspace.agentErrorOn", { name: step.projectId ?? "" }));
  });
  return Promise.resolve();
}
