import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import type { ChatAgentMode } from "@/features/tasks";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { ProjectAiChats } from "../model/useProjectAiChats";
import type { useChatTurns } from "../model/useChatTurns";
import { ChatComposer } from "./ChatComposer";
import { ChatMessages } from "./ChatMessages";

export interface AgentChatViewProps {
  store: ProjectAiChats;
  turns: ReturnType<typeof useChatTurns>;
  /** Given in a task's chat: its description for the empty chat, its creator for unsigned messages. */
  task?: { description: string | null; creator: { full_name?: string | null; email?: string | null } | null } | null;
  /** Without a composer: the chat is only read. */
  readOnly?: boolean;
  canWrite: boolean;
}

/** An AI chat: the project chats as pills, the active chat's messages, and the composer. */
export function AgentChatView({ store, turns, task = null, readOnly = false, canWrite }: AgentChatViewProps) {
  const t = useTranslate();
  const chat = store.activeChat;
  const streaming = turns.streamingFor(store.activeChatId);
  const blockedReason = (mode: ChatAgentMode) =>
    canWrite ? turns.blockedReason(mode) : translate("permissions.readOnly");
  return (
    <div className="flex min-h-0 flex-1 flex-col" data-testid="agent-chat-view">
      {task ? null : (
        <nav aria-label={t("aiChats.projectChats")} className="flex flex-wrap gap-1 border-b p-2">
          {store.projectChats.map((entry) => (
            <button
              key={entry.id}
              type="button"
              aria-pressed={entry.id === store.activeChatId}
              className={mergeClassNames(
                "rounded-full border px-2.5 py-0.5 text-xs",
                entry.id === store.activeChatId ? "bg-secondary font-medium" : "text-muted-foreground hover:bg-accent",
              )}
              onClick={() => store.setActiveChatId(entry.id)}
            >
              {entry.title || entry.kind}
            </button>
          ))}
        </nav>
      )}
      <ChatBody store={store} turns={turns} task={task} readOnly={readOnly} streaming={streaming} />
      {readOnly || !chat ? null : (
        <ChatComposer
          blockedReason={blockedReason}
          placeholder={turns.placeholder}
          isBusy={turns.isBusy}
          onSend={(text, mode) => turns.send(chat, text, mode)}
        />
      )}
    </div>
  );
}

function ChatBody({
  store,
  turns,
  task,
  readOnly,
  streaming,
}: Pick<AgentChatViewProps, "store" | "turns" | "task" | "readOnly"> & {
  streaming: ReturnType<ReturnType<typeof useChatTurns>["streamingFor"]>;
}) {
  const t = useTranslate();
  const note = (text: string) => <p className="p-3 text-sm text-muted-foreground">{text}</p>;
  if (store.loading) return note(t("common.loading"));
  if (!store.activeChat) {
    if (!task) return note(t("aiChats.noActiveChat"));
    return (
      <div className="flex flex-col items-start gap-2 p-3 text-sm text-muted-foreground">
        <p>{t("aiChats.noTaskChat")}</p>
        {readOnly ? null : (
          <button type="button" className="underline" onClick={() => void store.openTaskChat()}>
            {t("aiChats.openTaskChat")}
          </button>
        )}
      </div>
    );
  }
  if (!store.messagesReady) return note(t("common.loading"));
  if (store.messages.length === 0 && !streaming) {
    if (task) return note(task.description?.trim() || t("common.noDescription"));
    if (readOnly) return note(t("workspace.noMessages"));
    return note(turns.hasFolder ? t("workspace.noMessages") : t("workspace.connectFolderHint"));
  }
  return (
    <ChatMessages
      messages={store.messages}
      fallbackSender={task?.creator ?? null}
      streaming={streaming}
      onLocalLink={turns.openLocalLink}
    />
  );
}
