import { translate } from "@/platform/i18n/translator";
import { taskBranchName, taskCommitMessage } from "../model/branchNames";
import { failureChatMetadata, type GitChatMetadata } from "../model/chatActions";
import type { DependencyConflict, GitFinishResult, PreparedTaskBranch } from "../api";
import { conflictResolutionInstruction } from "../model/conflictPrompt";
import { errorText } from "../model/errorText";
import { trimmedOrNull, type GitTask } from "../model/gitTask";

/** Where the agent works: the task worktree on the task branch. */
export interface WorkLocation {
  cwd: string;
  worktreePath: string | null;
  worktreeRelativePath: string | null;
  branch: string;
}

export interface TaskGitOperations {
  baseBranch: string | null;
  prepare: (
    cwd: string,
    branch: string,
    baseBranch: string | null,
    taskId: string,
    requireExisting: boolean,
    dependencyResolution?: DependencyConflict,
  ) => Promise<PreparedTaskBranch>;
  resolveDependencies?: (location: WorkLocation, instruction: string) => Promise<void>;
  finish: (cwd: string, baseBranch: string, commitMessage: string) => Promise<GitFinishResult>;
  comment: (text: string) => Promise<void>;
  notifyChat: (text: string, metadata?: GitChatMetadata) => Promise<void>;
  onLinked: (prepared: PreparedTaskBranch, finished: GitFinishResult) => Promise<void>;
  onError: (text: string) => void;
}

export interface RunTaskWithGitOptions extends TaskGitOperations {
  enabled: boolean;
  conventionsEnabled: boolean;
  cwd: string | null | undefined;
  task: GitTask;
  work: (location: WorkLocation) => Promise<void>;
}

/** Resolutions tried for one set of dependency commits. */
const ATTEMPTS_PER_CONFLICT = 2;
/**
 * Resolutions tried in one run, whatever the commits. A host that reports a
 * new commit list after every attempt would otherwise keep paid agent turns
 * going without end.
 */
const ATTEMPTS_PER_RUN = 4;

function failure(text: string): Error {
  return new Error(text);
}

function unresolvedConflict(conflict: DependencyConflict): Error {
  const reason = trimmedOrNull(conflict.verificationError) ?? translate("taskGit.resolutionUnverified");
  return failure(translate("taskGit.resolutionFailed", { branch: conflict.branch, reason }));
}

function locationOf(prepared: PreparedTaskBranch, branch: string): WorkLocation {
  const worktreePath = prepared.worktreePath ?? null;
  return {
    cwd: worktreePath ?? "",
    worktreePath,
    worktreeRelativePath: prepared.worktreeRelativePath ?? null,
    branch,
  };
}

function checkPrepared(prepared: PreparedTaskBranch, branch: string, taskHadBranch: boolean): void {
  const stale =
    !taskHadBranch &&
    prepared.created === false &&
    prepared.startPointContained === false &&
    !prepared.dependencyConflict;
  if (stale) {
    throw failure(translate("taskGit.staleBranch", { branch: prepared.branch, base: prepared.baseBranch }));
  }
  if (!trimmedOrNull(prepared.worktreePath)) throw failure(translate("errors.taskWorktreeRequired"));
  if (prepared.branch !== branch) throw failure(translate("errors.taskWorktreeBranchMismatch", { branch }));
}

async function postQuietly(options: RunTaskWithGitOptions, text: string, metadata?: GitChatMetadata): Promise<void> {
  try {
    await options.notifyChat(text, metadata);
  } catch {
    // A chat note is a courtesy; the run's outcome does not depend on it.
  }
}

async function resolveConflicts(
  options: RunTaskWithGitOptions,
  first: PreparedTaskBranch,
  branch: string,
): Promise<PreparedTaskBranch> {
  const attemptsByKey = new Map<string, number>();
  let attempts = 0;
  let prepared = first;
  while (prepared.dependencyConflict) {
    const conflict = prepared.dependencyConflict;
    const key = conflict.dependencies.map((dependency) => dependency.sha).join(":");
    const tried = attemptsByKey.get(key) ?? 0;
    if (!options.resolveDependencies || tried >= ATTEMPTS_PER_CONFLICT || attempts >= ATTEMPTS_PER_RUN) {
      throw unresolvedConflict(conflict);
    }
    attemptsByKey.set(key, tried + 1);
    attempts += 1;
    await postQuietly(options, translate("taskGit.resolvingConflicts"));
    await options.resolveDependencies(locationOf(prepared, branch), conflictResolutionInstruction(conflict));
    const next = await options.prepare(
      options.cwd!.trim(),
      branch,
      options.baseBranch,
      options.task.id,
      true,
      conflict,
    );
    if (next.branch !== branch || trimmedOrNull(next.worktreePath) !== trimmedOrNull(first.worktreePath)) {
      throw failure(translate("taskGit.worktreeChanged"));
    }
    prepared = next;
    if (!prepared.dependencyConflict) {
      const checks = (prepared.resolutionChecks ?? []).join(", ");
      await postQuietly(options, translate("taskGit.conflictsResolved", { checks }));
    }
  }
  return prepared;
}

async function prepareWorktree(options: RunTaskWithGitOptions, branch: string): Promise<PreparedTaskBranch> {
  const cwd = (options.cwd ?? "").trim();
  if (!cwd) throw failure(translate("errors.taskRepositoryRequired"));
  const taskHadBranch = trimmedOrNull(options.task.git_branch) !== null;
  const prepared = await options.prepare(cwd, branch, options.baseBranch, options.task.id, taskHadBranch);
  checkPrepared(prepared, branch, taskHadBranch);
  return resolveConflicts(options, prepared, branch);
}

async function finishBranch(
  options: RunTaskWithGitOptions,
  prepared: PreparedTaskBranch,
  workSucceeded: boolean,
): Promise<void> {
  const taskName = options.task.name;
  const finished = await options.finish(
    prepared.worktreePath!,
    trimmedOrNull(prepared.restoreBranch) ?? prepared.baseBranch,
    taskCommitMessage(taskName, options.conventionsEnabled),
  );
  const outcome = translate(workSucceeded ? "taskGitComment.completed" : "taskGitComment.failed", { taskName });
  const saved = translate(finished.committed ? "taskGitComment.saved" : "taskGitComment.unchanged");
  await options.comment(`${outcome}\n${saved}`);
  await options.onLinked(prepared, finished);
}

/**
 * Runs a task's work in its own worktree and branch: prepare (resolving
 * dependency conflicts within bounds), work, then always commit what the
 * work left and link the branch to the task.
 */
export async function runTaskWithGit(options: RunTaskWithGitOptions): Promise<void> {
  if (!options.enabled) {
    await options.work({ cwd: options.cwd ?? "", worktreePath: null, worktreeRelativePath: null, branch: "" });
    return;
  }
  const branch =
    trimmedOrNull(options.task.git_branch) ??
    taskBranchName(options.task.id, options.task.name, options.conventionsEnabled);
  let prepared: PreparedTaskBranch;
  try {
    prepared = await prepareWorktree(options, branch);
  } catch (error) {
    const text = errorText(error, translate("taskGit.prepareFailed"));
    options.onError(text);
    await postQuietly(options, `${text}\n${translate("taskGit.movedToBlocked")}`, failureChatMetadata(text));
    throw error;
  }
  const work = await settled(() => options.work(locationOf(prepared, prepared.branch)));
  const finish = await settled(() => finishBranch(options, prepared, work.ok));
  if (!finish.ok) options.onError(errorText(finish.error, translate("taskGit.finishFailed")));
  if (!work.ok) throw work.error;
  if (!finish.ok) throw finish.error;
}

type Settled = { ok: true } | { ok: false; error: unknown };

async function settled(step: () => Promise<void>): Promise<Settled> {
  try {
    await step();
    return { ok: true };
  } catch (error) {
    return { ok: false, error };
  }
}
