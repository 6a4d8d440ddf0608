import { callOfficeRpc } from "@/platform/backend";
import type { GitMergeResult } from "../api";

export interface TaskGitLink {
  accountId: string;
  taskId: string;
  branch: string;
  baseBranch: string | null;
  baseCommit?: string | null;
  headCommit?: string | null;
  agentChatId?: string | null;
}

export function recordTaskGitLink(link: TaskGitLink): Promise<unknown> {
  return callOfficeRpc("record_task_git_link", {
    p_account_id: link.accountId,
    p_task_id: link.taskId,
    p_branch: link.branch,
    p_base_branch: link.baseBranch,
    p_base_commit: link.baseCommit ?? null,
    p_head_commit: link.headCommit ?? null,
    p_agent_chat_id: link.agentChatId ?? null,
  });
}

/** Waits before the second and third try of a link record. */
export const LINK_RETRY_DELAYS_MS: readonly number[] = [1000, 4000];

function pause(milliseconds: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

/**
 * Records the link, trying again after a failure: without it the task
 * forgets its branch, and the next run starts a second one beside it. The
 * last failure is raised for the caller to report.
 */
export async function recordTaskGitLinkWithRetries(
  link: TaskGitLink,
  delays: readonly number[] = LINK_RETRY_DELAYS_MS,
): Promise<void> {
  for (let attempt = 0; ; attempt += 1) {
    try {
      await recordTaskGitLink(link);
      return;
    } catch (error) {
      if (attempt >= delays.length) throw error;
      await pause(delays[attempt]);
    }
  }
}

export interface TaskGitMerge {
  accountId: string;
  taskId: string;
  branch: string;
  headCommit: string | null;
  mergeResult: GitMergeResult;
  finalize?: boolean;
}

export async function recordTaskGitMerge(merge: TaskGitMerge): Promise<void> {
  await callOfficeRpc("record_task_git_merge", {
    p_account_id: merge.accountId,
    p_task_id: merge.taskId,
    p_branch: merge.branch,
    p_expected_head_commit: merge.headCommit ?? null,
    p_source_commit: merge.mergeResult.sourceCommit,
    p_target_branch: merge.mergeResult.targetBranch,
    p_target_commit: merge.mergeResult.targetCommit,
    p_finalize: merge.finalize !== false,
  });
}
