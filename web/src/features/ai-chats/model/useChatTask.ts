import { useMemo } from "react";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { rejectTask } from "@/features/task-approvals";
import type { RunTaskRecord } from "@/features/task-runs";
import { normalizeColumnKey, useAccountColumns } from "@/features/tasks";
import type { ChatTask } from "../components/MessageActions";

export type ChatTaskRecord = RunTaskRecord & { description?: string | null; git_base_branch?: string | null };

function trimmedOrNull(value: unknown): string | null {
  return typeof value === "string" && value.trim() ? value.trim() : null;
}

/** A task as its chat's answers act on it: its branches, whether it is in review, and its rejection. */
export function useChatTask(projectId: string, task: ChatTaskRecord, creator: ChatTask["creator"]): ChatTask {
  const accountId = useAuth().currentAccount?.id ?? null;
  const columns = useAccountColumns().agentMap;
  const inReview = columns.review !== null && normalizeColumnKey(task.status) === columns.review;
  return useMemo(
    (): ChatTask => ({
      id: task.id,
      name: task.name,
      projectId,
      description: task.description ?? null,
      creator,
      gitBranch: trimmedOrNull(task.git_branch),
      gitBaseBranch: trimmedOrNull(task.git_base_branch),
      inReview,
      reject: async (comment) => {
        if (!accountId) throw new Error(translate("errors.accountUnavailable"));
        await rejectTask({ accountId, task: { id: task.id, project_id: projectId }, comment, config: columns });
      },
    }),
    [task, projectId, creator, inReview, accountId, columns],
  );
}
