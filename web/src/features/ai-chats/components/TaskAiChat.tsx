import { useMemo } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { rejectTask } from "@/features/board";
import type { ModelChoice } from "@/features/agents";
import type { RunTaskRecord } from "@/features/task-runs";
import { useMemberPermissions } from "@/features/team-admin";
import { normalizeColumnKey, useAccountColumns } from "@/features/tasks";
import { useChatTurns } from "../model/useChatTurns";
import { useProjectAiChats } from "../model/useProjectAiChats";
import { AgentChatView } from "./AgentChatView";
import type { ChatTask } from "./MessageActions";

export interface TaskAiChatProps {
  projectId: string;
  projectName: string;
  task: RunTaskRecord & { description?: string | null; git_base_branch?: string | null };
  creator: { full_name?: string | null; email?: string | null } | null;
  /** The model of the chat's questions where this window has no agent catalogue. */
  turnModel?: ModelChoice | null;
  /** Messages only, no composer: a window whose agent work runs in another one. */
  readOnly?: boolean;
}

function trimmedOrNull(value: unknown): string | null {
  return typeof value === "string" && value.trim() ? value.trim() : null;
}

/** A task's chat with its agent, on the task's page. */
export function TaskAiChat({
  projectId,
  projectName,
  task,
  creator,
  turnModel = null,
  readOnly = false,
}: TaskAiChatProps) {
  const t = useTranslate();
  const store = useProjectAiChats(projectId, task.id);
  const turns = useChatTurns({ projectId, projectName, task, model: turnModel });
  const canWrite = useMemberPermissions().canWriteChat;
  const accountId = useAuth().currentAccount?.id ?? null;
  const columns = useAccountColumns().agentMap;
  const inReview = columns.review !== null && normalizeColumnKey(task.status) === columns.review;
  const chatTask = useMemo(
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
  return (
    <section className="flex h-[28rem] min-h-0 flex-col rounded-md border" aria-label={t("aiChats.taskChatTitle")}>
      <h2 className="border-b px-3 py-2 text-sm font-semibold">{t("aiChats.taskChatTitle")}</h2>
      <AgentChatView store={store} turns={turns} task={chatTask} canWrite={canWrite} readOnly={readOnly} />
    </section>
  );
}
