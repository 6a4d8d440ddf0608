import { useMemo } from "react";
import { useMemberPermissions } from "@/features/team-admin";
import type { ChatAgentMode } from "@/features/tasks";
import { useChatPeers } from "../model/useChatPeers";
import { useChatTask, type ChatTaskRecord } from "../model/useChatTask";
import { useChatTurns } from "../model/useChatTurns";
import type { ProjectAiChats } from "../model/useProjectAiChats";
import { AgentChatBody } from "./AgentChatView";
import { ChatComposer, type ChatComposerProps } from "./ChatComposer";
import type { ChatTask } from "./MessageActions";

/** How the caller's own send rules drive the composer: what blocks a mode, what waits, what the box says. */
export type TaskChatSending = Pick<ChatComposerProps, "blockedReason" | "isBusy" | "placeholder"> & {
  send(text: string, mode: ChatAgentMode): void;
};

export interface TaskChatPanelProps {
  /** The task's chat, from `useProjectAiChats` with the task: the caller also reads whether it has messages. */
  store: ProjectAiChats;
  projectName: string;
  task: ChatTaskRecord;
  creator: ChatTask["creator"];
  /** The composer's rules, or null for a reader who cannot write to the agent. */
  sending: TaskChatSending | null;
}

/**
 * A task's chat for a view that sends to the agent its own way: the
 * messages as the task's page shows them, with the actions under the
 * answers, and the composer with agent mentions and dictation.
 */
export function TaskChatPanel({ store, projectName, task, creator, sending }: TaskChatPanelProps) {
  const canWrite = useMemberPermissions().canWriteChat;
  const turns = useChatTurns({ projectId: store.projectId, projectName, task });
  const chatTask = useChatTask(store.projectId, task, creator);
  const peers = useChatPeers(store.projectId);
  const mentionable = useMemo(
    () => peers.agents.map((agent) => ({ userId: agent.id, label: agent.name })),
    [peers.agents],
  );
  return (
    <>
      <AgentChatBody
        store={store}
        turns={turns}
        task={chatTask}
        readOnly={!canWrite}
        canWrite={canWrite}
        peers={peers}
        streaming={turns.streamingFor(store.activeChatId)}
        sendToAgent={sending ? (text) => sending.send(text, "agent") : undefined}
      />
      {sending ? (
        <ChatComposer
          blockedReason={sending.blockedReason}
          isBusy={sending.isBusy}
          placeholder={sending.placeholder}
          mentionable={mentionable}
          onSend={sending.send}
        />
      ) : null}
    </>
  );
}
