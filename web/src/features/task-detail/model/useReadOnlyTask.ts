import { useEffect, useState } from "react";
import { loadAccountAgents } from "@/features/agents";
import { loadAiMessages, loadProjectAiChats, type AiChat, type AiMessage } from "@/features/tasks";
import { loadEditedTask, type LoadedTask } from "../api/taskDetail";

export type ReadOnlyLoad =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "ready"; task: LoadedTask; agentNames: ReadonlyMap<string, string>; chats: AiChat[] };

/** A task as its readers see it: the task, its agents' names and its AI chats (newest first). */
export function useReadOnlyTask(taskId: string, projectId: string, accountId: string | null): ReadOnlyLoad {
  const [load, setLoad] = useState<ReadOnlyLoad>({ state: "loading" });
  useEffect(() => {
    let live = true;
    setLoad({ state: "loading" });
    Promise.all([
      loadEditedTask(taskId),
      accountId ? loadAccountAgents(accountId) : Promise.resolve([]),
      loadProjectAiChats(projectId),
    ]).then(
      ([task, agents, chats]) =>
        live &&
        setLoad({
          state: "ready",
          task,
          agentNames: new Map(agents.map((agent) => [agent.id, agent.name])),
          chats: chats
            .filter((chat) => chat.task_id === taskId)
            .sort((a, b) => b.created_at.localeCompare(a.created_at)),
        }),
      (failure: unknown) =>
        live && setLoad({ state: "failed", message: failure instanceof Error ? failure.message : String(failure) }),
    );
    return () => {
      live = false;
    };
  }, [taskId, projectId, accountId]);
  return load;
}

/** One chat's messages, read when it is chosen. */
export function useChatMessages(chatId: string | null): AiMessage[] | null {
  const [messages, setMessages] = useState<AiMessage[] | null>(null);
  useEffect(() => {
    setMessages(null);
    if (!chatId) return;
    let live = true;
    loadAiMessages(chatId).then(
      (found) => live && setMessages(found),
      () => live && setMessages([]),
    );
    return () => {
      live = false;
    };
  }, [chatId]);
  return messages;
}
