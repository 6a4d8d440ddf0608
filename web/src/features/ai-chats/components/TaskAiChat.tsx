import { useTranslate } from "@/platform/i18n/locale";
import type { RunTaskRecord } from "@/features/task-runs";
import { useMemberPermissions } from "@/features/team-admin";
import { useChatTurns } from "../model/useChatTurns";
import { useProjectAiChats } from "../model/useProjectAiChats";
import { AgentChatView } from "./AgentChatView";

export interface TaskAiChatProps {
  projectId: string;
  projectName: string;
  task: RunTaskRecord & { description?: string | null };
  creator: { full_name?: string | null; email?: string | null } | null;
}

/** A task's chat with its agent, on the task's page. */
export function TaskAiChat({ projectId, projectName, task, creator }: TaskAiChatProps) {
  const t = useTranslate();
  const store = useProjectAiChats(projectId, task.id);
  const turns = useChatTurns({ projectId, projectName, task });
  const canWrite = useMemberPermissions().canWriteChat;
  return (
    <section className="flex h-[28rem] min-h-0 flex-col rounded-md border" aria-label={t("aiChats.taskChatTitle")}>
      <h2 className="border-b px-3 py-2 text-sm font-semibold">{t("aiChats.taskChatTitle")}</h2>
      <AgentChatView
        store={store}
        turns={turns}
        task={{ description: task.description ?? null, creator }}
        canWrite={canWrite}
      />
    </section>
  );
}
