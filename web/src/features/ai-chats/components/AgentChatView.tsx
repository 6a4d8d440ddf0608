import { useMemo } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { useAuth } from "@/features/auth";
import { useAccountPresence } from "@/features/presence";
import type { ChatAgentMode } from "@/features/tasks";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { latestAssistantId, messageActionsOf } from "../model/messageActions";
import { useChatPeers, type ChatPeers } from "../model/useChatPeers";
import type { ProjectAiChats } from "../model/useProjectAiChats";
import type { useChatTurns } from "../model/useChatTurns";
import { ChatComposer } from "./ChatComposer";
import { ChatMessages } from "./ChatMessages";
import { MessageActions, type ChatTask } from "./MessageActions";

export interface AgentChatViewProps {
  store: ProjectAiChats;
  turns: ReturnType<typeof useChatTurns>;
  /** Given in a task's chat: its description for the empty chat, its creator for unsigned messages, its git state. */
  task?: ChatTask | null;
  /** Without a composer: the chat is only read. */
  readOnly?: boolean;
  canWrite: boolean;
}

/** An AI chat: the project chats as pills, the active chat's messages, and the composer. */
export function AgentChatView({ store, turns, task = null, readOnly = false, canWrite }: AgentChatViewProps) {
  const t = useTranslate();
  const chat = store.activeChat;
  const peers = useChatPeers(store.projectId);
  const streaming = turns.streamingFor(store.activeChatId);
  // Agents are offered to "@" only in a task's chat, where the mention picks who works.
  const mentionable = useMemo(
    () => (task ? peers.agents.map((agent) => ({ userId: agent.id, label: agent.name })) : []),
    [task, peers.agents],
  );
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
              {
                // The general chat is made with its stored name; it is shown in the user's language.
                entry.kind === "general" && entry.title === "General"
                  ? t("aiChats.generalChat")
                  : entry.title || entry.kind
              }
            </button>
          ))}
        </nav>
      )}
      <AgentChatBody
        store={store}
        turns={turns}
        task={task}
        readOnly={readOnly}
        canWrite={canWrite && !readOnly}
        peers={peers}
        streaming={streaming}
      />
      {readOnly || !chat ? null : (
        <ChatComposer
          blockedReason={blockedReason}
          placeholder={turns.placeholder}
          isBusy={turns.isBusy}
          mentionable={mentionable}
          onSend={(text, mode) => turns.send(chat, text, mode)}
        />
      )}
    </div>
  );
}

export type AgentChatBodyProps = Pick<AgentChatViewProps, "store" | "turns" | "task" | "readOnly" | "canWrite"> & {
  peers: ChatPeers;
  streaming: ReturnType<ReturnType<typeof useChatTurns>["streamingFor"]>;
  /** Where the follow-up an answer's MCP action asks for goes; by default the chat's own agent turn. */
  sendToAgent?(text: string): void;
};

/** The active chat's messages with their answers' actions, or what stands in for them while there are none. */
export function AgentChatBody({
  store,
  turns,
  task,
  readOnly,
  canWrite,
  peers,
  streaming,
  sendToAgent,
}: AgentChatBodyProps) {
  const t = useTranslate();
  const { currentAccount, user } = useAuth();
  const online = useAccountPresence(currentAccount?.id ?? null, user?.id ?? null);
  const latestId = useMemo(() => latestAssistantId(store.messages), [store.messages]);
  const chat = store.activeChat;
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
    if (!turns.hasRuntime) return note(t("workspace.agentsDesktop"));
    return note(turns.hasFolder ? t("workspace.noMessages") : t("workspace.connectFolderHint"));
  }
  const actionTask = task
    ? { gitBranch: task.gitBranch, gitBaseBranch: task.gitBaseBranch, inReview: task.inReview }
    : null;
  const busy = turns.isBusy("agent") || turns.isBusy("ask");
  return (
    <ChatMessages
      messages={store.messages}
      fallbackSender={task?.creator ?? null}
      agents={peers.agents}
      online={online}
      streaming={streaming}
      onLocalLink={turns.openLocalLink}
      renderActions={(message) => (
        <MessageActions
          actions={messageActionsOf(message, {
            canWrite,
            task: actionTask,
            latestAssistantId: latestId,
            servers: peers.servers,
          })}
          task={task ?? null}
          busy={busy}
          runner={{
            folder: turns.folder,
            sendToAgent: sendToAgent ?? ((text) => turns.send(chat, text, "agent")),
            agentBlocked: canWrite ? turns.blockedReason("agent") : translate("permissions.readOnly"),
          }}
        />
      )}
    />
  );
}
