import { waitAgentPrompt } from "@/features/agents";
import { buildBoardColumnConfig, loadAccountColumns, moveTaskOnBoard } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { showFinishNotices } from "./finishNotices";
import type { AgentRuntime } from "./model/agentRuntime";
import type { StoredRunRecord } from "./model/runState";
import { agentRuntime, isBoardWindow } from "./runtime";

/** The host's answer when it knows nothing of a session (it was restarted, or the run is long gone). */
export const SESSION_NOT_FOUND = "session-not-found";

/** A task run that ended while no window was watching it. */
export type ResumedRun = {
  projectId: string;
  projectName: string;
  accountId: string | null;
  taskId: string;
  taskName: string;
  localPath: string | null;
  startedAt: number | null;
  /** Why the run failed, or null when its prompt ended normally. */
  failure: string | null;
};

/** The task workflow's own finishing step (commit, records, diff stats, work check, review). */
export type ResumedRunFinisher = (run: ResumedRun) => Promise<void>;
let finisher: ResumedRunFinisher | null = null;

/** The run workflow registers its finishing step here. */
export function setResumedRunFinisher(finish: ResumedRunFinisher | null): void {
  finisher = finish;
}

/**
 * Without the workflow's finishing step the run's work is not committed or
 * recorded, so it must not pass as ready for review: the task goes to the
 * error column, where a person looks at it.
 */
async function handToPerson(run: ResumedRun): Promise<void> {
  const text = translate("workspace.resumedRunNeedsCheck", { project: run.projectName, task: run.taskName });
  if (!run.accountId) {
    toast.warning(text);
    return;
  }
  const config = buildBoardColumnConfig(await loadAccountColumns(run.accountId));
  if (config.error) {
    await moveTaskOnBoard({
      accountId: run.accountId,
      projectId: run.projectId,
      taskId: run.taskId,
      toColumn: config.error,
      sortOrder: null,
      siblingIds: null,
    });
  }
  toast.warning(text);
}

type SessionsOutcome = { kind: "gone" } | { kind: "ended"; failure: string | null } | { kind: "unknown" };

async function waitForSessions(keys: readonly string[]): Promise<SessionsOutcome> {
  let failure: string | null = null;
  for (const key of keys) {
    let result: Awaited<ReturnType<typeof waitAgentPrompt>>;
    try {
      result = await waitAgentPrompt(key);
    } catch {
      return { kind: "unknown" };
    }
    if (result.ok) continue;
    if (result.code === SESSION_NOT_FOUND) return { kind: "gone" };
    failure ??= result.error ?? "";
  }
  return { kind: "ended", failure };
}

function sessionKeysOf(record: StoredRunRecord): string[] {
  const keys = [record.sessionKey, ...Object.values(record.sessionKeyByTaskId)];
  return [...new Set(keys.filter((key): key is string => Boolean(key)))];
}

async function resumeProject(runtime: AgentRuntime, record: StoredRunRecord): Promise<void> {
  const keys = sessionKeysOf(record);
  if (!keys.length) {
    runtime.clearRunning(record.projectId);
    return;
  }
  const outcome = await waitForSessions(keys);
  if (outcome.kind === "unknown") return;
  if (outcome.kind === "gone") {
    runtime.clearRunning(record.projectId);
    return;
  }
  const taskId = record.runningTaskId;
  if (taskId) {
    const run: ResumedRun = {
      projectId: record.projectId,
      projectName: record.projectName,
      accountId: record.accountId,
      taskId,
      taskName: record.runningTaskName ?? "",
      localPath: record.localPath,
      startedAt: record.startedAtByTaskId[taskId] ?? null,
      failure: outcome.failure,
    };
    await (finisher ?? handToPerson)(run).catch(() => handToPerson(run));
    runtime.markTaskFinished(record.projectId, taskId);
  }
  runtime.stopQueueState(record.projectId);
}

/** At load, in every window: the runs a previous page left running. */
export function restoreAgentRuntime(): StoredRunRecord[] {
  return agentRuntime.restore();
}

let resumed = false;

/**
 * Once per page, after a reload (not in board windows): shows the waiting
 * notices and follows each restored run to its end.
 */
export async function resumeAgentRuntime(): Promise<void> {
  if (resumed || isBoardWindow()) return;
  resumed = true;
  await showFinishNotices();
  await resumeRestoredRuns(agentRuntime);
}

/** Follows each run `runtime` restored at load to its end. */
export async function resumeRestoredRuns(runtime: AgentRuntime): Promise<void> {
  await Promise.all(runtime.restoredRecords.map((record) => resumeProject(runtime, record).catch(() => undefined)));
}
