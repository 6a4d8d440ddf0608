/** The tabs of a task's compact editor. */
export type CardTab = "agent" | "comments" | "details";

interface ChatFacts {
  task_id?: string | null;
  message_count?: number;
}

/** The tab a card opens on: the agent's, only when the task's chat already holds messages. */
export function openingTabOf(chats: readonly ChatFacts[], taskId: string): CardTab {
  const hasMessages = chats.some((chat) => chat.task_id === taskId && (chat.message_count ?? 0) > 0);
  return hasMessages ? "agent" : "details";
}
