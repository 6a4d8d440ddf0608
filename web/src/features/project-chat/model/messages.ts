import { mentionedUserIds, mentionMarkup, parseMentions } from "@/features/tasks";

export const MESSAGE_MAX_LENGTH = 4000;
export const OPTIMISTIC_PREFIX = "optimistic:";
const EDITED_AFTER_MS = 1000;

export interface ChatProfile {
  id: string;
  email: string;
  full_name: string | null;
  avatar: string | null;
}

export interface ProjectMessageRow {
  id: string;
  project_id: string;
  user_id: string | null;
  content: string;
  created_at: string;
  updated_at: string;
}

export interface ProjectMessage extends ProjectMessageRow {
  profile: ChatProfile;
}

/** The card of an author whose profile cannot be read. */
export function emptyProfile(id: string): ChatProfile {
  return { id, email: "", full_name: null, avatar: null };
}

export function isOptimistic(message: Pick<ProjectMessage, "id">): boolean {
  return message.id.startsWith(OPTIMISTIC_PREFIX);
}

/** Edited: saved again more than a second after it was written. */
export function isEdited(message: Pick<ProjectMessage, "created_at" | "updated_at">): boolean {
  return Date.parse(message.updated_at) - Date.parse(message.created_at) > EDITED_AFTER_MS;
}

/**
 * Puts a saved message into the list once: a message already there wins and
 * its optimistic copy goes; otherwise the given optimistic copy, else the
 * first optimistic one with the same author and text, is replaced in place.
 */
export function mergeProjectMessage(
  list: ProjectMessage[],
  message: ProjectMessage,
  optimisticId?: string,
): ProjectMessage[] {
  if (list.some((item) => item.id === message.id)) {
    return optimisticId ? list.filter((item) => item.id !== optimisticId) : list;
  }
  let at = optimisticId ? list.findIndex((item) => item.id === optimisticId) : -1;
  if (at < 0) {
    at = list.findIndex(
      (item) => isOptimistic(item) && item.user_id === message.user_id && item.content === message.content,
    );
  }
  if (at < 0) return [...list, message];
  return list.map((item, index) => (index === at ? message : item));
}

/** The text without the mentions of one person (one does not mention oneself). */
export function stripMention(text: string, userId: string): string {
  const own = parseMentions(text).filter((mention) => mention.userId === userId.toLowerCase());
  let result = text;
  for (const mention of own.reverse()) {
    const after = result.slice(mention.end).replace(/^ /, "");
    result = result.slice(0, mention.start) + after;
  }
  return result;
}

export function mentionedUserIdsExcept(text: string, userId: string): string[] {
  return mentionedUserIds(text).filter((id) => id !== userId.toLowerCase());
}

/** The name shown for an author: the trimmed full name, else the e-mail. */
export function authorName(profile: ChatProfile): string {
  return profile.full_name?.trim() || profile.email;
}

/** Whether a message opens a group: its author differs from the one before. */
export function startsGroup(list: ProjectMessage[], index: number): boolean {
  return index === 0 || list[index - 1].user_id !== list[index].user_id;
}

/** The text with each mention carrying the member's current name, for editing. */
export function linkMentions(text: string, nameOf: (userId: string) => string | undefined): string {
  let result = text;
  for (const mention of parseMentions(text).reverse()) {
    const name = nameOf(mention.userId);
    if (name) result = result.slice(0, mention.start) + mentionMarkup(name, mention.userId) + result.slice(mention.end);
  }
  return result;
}
