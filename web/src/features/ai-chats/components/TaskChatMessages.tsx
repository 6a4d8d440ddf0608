import { useMemberPermissions } from "@/features/team-admin";
import { useChatPeers } from "../model/useChatPeers";
import { useChatTask, type ChatTaskRecord } from "../model/useChatTask";
import { useChatTurns } from "../model/useChatTurns";
import type { ProjectAiChats } from "../model/useProjectAiChats";
import { AgentChatBody } from "./AgentChatView";
import type { ChatTask } from "./MessageActions";

export interface TaskChatMessagesProps {
  /** The task's chat, from `useProjectAiChats` with the task: the caller also reads whether it has messages. */
  store: ProjectAiChats;
  projectName: string;
  task: ChatTaskRecord;
  creator: ChatTask["creator"];
  /** Sends the follow-up an answer's MCP action asks for, the way the caller's own composer sends. */
  sendToAgent(text: string): void;
}

/**
 * A task's chat without its composer, for a view that writes to the agent
 * its own way: the messages as the task's page shows them, with the
 * actions under the answers.
 */
export function TaskChatMessages({ store, projectName, task, creator, sendToAgent }: TaskChatMessagesProps) {
  const canWrite = useMemberPermissions().canWriteChat;
  const turns = useChatTurns({ projectId: store.projectId, projectName, task });
  const chatTask = useChatTask(store.projectId, task, creator);
  const peers = useChatPeers(store.projectId);
  return (
    <AgentChatBody
      store={store}
      turns={turns}
      task={chatTask}
      readOnly={!canWrite}
      canWrite={canWrite}
      peers={peers}
      streaming={turns.streamingFor(store.activeChatId)}
      sendToAgent={sendToAgent}
    />
  );
}
