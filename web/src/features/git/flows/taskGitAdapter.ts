import { setTaskGitDiffStat } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import {
  gitBranchSnapshot,
  gitFinishTaskBranch,
  gitPrepareTaskBranch,
  type GitFinishResult,
  type GitUser,
  type PreparedTaskBranch,
  type TaskDependencySource,
} from "../api";
import type { GitChatMetadata } from "../model/chatActions";
import { diffStatOf } from "../model/diffStat";
import { errorText } from "../model/errorText";
import { trimmedOrNull, type GitTask } from "../model/gitTask";
import { clearTaskMergedMark } from "../model/mergedMarks";
import type { TaskGitOperations, WorkLocation } from "./runTaskWithGit";
import { recordTaskGitLinkWithRetries } from "./taskGitRecords";

export interface TaskRunContext {
  accountId: string;
  projectId: string;
  projectName: string;
  localPath: string | null;
  gitUser: GitUser;
  /** Set for a run done on this computer for another member. */
  remoteRun?: { isolated?: boolean } | null;
}

/** What the agent run supplies around the git work: its chat, its comments and its turns. */
export interface TaskRunServices {
  /** One agent turn in the task chat, in agent mode, working in the given worktree. */
  runAgentTurn: (location: WorkLocation, instruction: string) => Promise<void>;
  wasAborted: () => boolean;
  saveAgentComment: (text: string) => Promise<void>;
  postAssistantMessage: (text: string, metadata?: GitChatMetadata) => Promise<void>;
  refreshGitTree?: (folder: string) => Promise<unknown>;
  pushRemoteRunBranch?: (folder: string, branch: string, sha: string) => Promise<void>;
  agentChatId?: string | null;
}

export interface TaskGitAdapterArgs {
  context: TaskRunContext;
  task: GitTask;
  dependencySources: readonly TaskDependencySource[];
  services: TaskRunServices;
}

async function quietly(step: () => Promise<unknown> | undefined): Promise<void> {
  try {
    await step();
  } catch {
    // Best effort: the run's own outcome is already settled.
  }
}

async function storeDiffStat(args: TaskGitAdapterArgs, folder: string, branch: string, base: string): Promise<void> {
  const snapshot = await gitBranchSnapshot(folder, branch, base, args.task.id, { fetchRemote: false });
  const stat = diffStatOf(snapshot);
  if (!stat) return;
  await setTaskGitDiffStat(
    { accountId: args.context.accountId, projectId: args.context.projectId, taskId: args.task.id },
    { files: snapshot.files, additions: stat.additions, deletions: stat.deletions },
  );
}

/** The concrete git operations of one task's local agent run. */
export function createTaskGitAdapter(args: TaskGitAdapterArgs): TaskGitOperations {
  const { context, task, services } = args;
  const isolated = context.remoteRun?.isolated === true;
  const onError = (text: string) => toast.error(`${context.projectName}: ${text}`);

  const onLinked = async (prepared: PreparedTaskBranch, finished: GitFinishResult) => {
    const folder = trimmedOrNull(context.localPath) ?? trimmedOrNull(prepared.worktreePath);
    if (folder && services.refreshGitTree) await quietly(() => services.refreshGitTree!(folder));
    const branch = trimmedOrNull(finished.branch) ?? prepared.branch;
    try {
      await recordTaskGitLinkWithRetries({
        accountId: context.accountId,
        taskId: task.id,
        branch,
        baseBranch: prepared.baseBranch,
        baseCommit: prepared.baseCommit ?? null,
        headCommit: finished.sha ?? null,
        agentChatId: services.agentChatId ?? null,
      });
    } catch (error) {
      onError(translate("taskGit.linkFailed", { error: errorText(error, translate("taskGit.prepareFailed")) }));
    }
    if (context.remoteRun && folder && finished.sha && services.pushRemoteRunBranch) {
      await quietly(() => services.pushRemoteRunBranch!(folder, branch, finished.sha!));
    }
    const base = trimmedOrNull(prepared.baseBranch);
    if (folder && base) await quietly(() => storeDiffStat(args, folder, branch, base));
  };

  return {
    baseBranch: trimmedOrNull(task.git_base_branch),
    prepare: async (cwd, branch, baseBranch, taskId, requireExisting, dependencyResolution) => {
      const prepared = await gitPrepareTaskBranch(
        cwd,
        branch,
        baseBranch,
        taskId,
        isolated,
        requireExisting,
        trimmedOrNull(task.git_head_commit),
        {
          dependencyBranches: [...args.dependencySources],
          gitUser: context.gitUser,
          allowConflictResolution: true,
          dependencyResolution: dependencyResolution ?? null,
        },
      );
      if (prepared.created) clearTaskMergedMark(task.id);
      return prepared;
    },
    resolveDependencies: async (location, instruction) => {
      await services.runAgentTurn(location, instruction);
      if (services.wasAborted()) throw new Error(translate("errors.runAborted"));
    },
    finish: (cwd, baseBranch, commitMessage) =>
      gitFinishTaskBranch(cwd, baseBranch, commitMessage, context.gitUser, isolated),
    comment: services.saveAgentComment,
    notifyChat: services.postAssistantMessage,
    onLinked,
    onError,
  };
}
