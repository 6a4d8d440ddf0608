/** The fields of an AI chat that decide which chat a turn is recorded in. */
export type ChatFacts = { id: string; task_id: string | null; kind: string };

export function taskChatOf<T extends ChatFacts>(chats: readonly T[], taskId: string): T | null {
  return chats.find((chat) => chat.task_id === taskId) ?? null;
}

/** The project's general chat: the first without task of kind "general", else the first without task. */
export function generalChatOf<T extends ChatFacts>(chats: readonly T[]): T | null {
  const projectChats = chats.filter((chat) => !chat.task_id);
  return projectChats.find((chat) => chat.kind === "general") ?? projectChats[0] ?? null;
}
