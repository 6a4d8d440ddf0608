import { useTranslate } from "@/platform/i18n/locale";
import type { ModelChoice } from "@/features/agents";
import { useMemberPermissions } from "@/features/team-admin";
import { useChatTask, type ChatTaskRecord } from "../model/useChatTask";
import { useChatTurns } from "../model/useChatTurns";
import { useProjectAiChats } from "../model/useProjectAiChats";
import { AgentChatView } from "./AgentChatView";

export interface TaskAiChatProps {
  projectId: string;
  projectName: string;
  task: ChatTaskRecord;
  creator: { full_name?: string | null; email?: string | null } | null;
  /** The model of the chat's questions where this window has no agent catalogue. */
  turnModel?: ModelChoice | null;
  /** Messages only, no composer: a window whose agent work runs in another one. */
  readOnly?: boolean;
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
  const chatTask = useChatTask(projectId, task, creator);
  return (
    <section className="flex h-[28rem] min-h-0 flex-col rounded-md border" aria-label={t("aiChats.taskChatTitle")}>
      <h2 className="border-b px-3 py-2 text-sm font-semibold">{t("aiChats.taskChatTitle")}</h2>
      <AgentChatView store={store} turns={turns} task={chatTask} canWrite={canWrite} readOnly={readOnly} />
    </section>
  );
}
