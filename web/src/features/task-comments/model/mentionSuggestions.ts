import { MENTION_LIMIT, mentionMarkup, parseMentions } from "@/features/tasks";

export const SUGGESTION_LIMIT = 8;

export interface Mentionable {
  userId: string;
  label: string;
}

/** The "@word" being typed just before the caret, with where it starts; null when there is none. */
export function typedMention(text: string, caret: number): { start: number; query: string } | null {
  const match = /(^|\s)@([^\s@]*)$/.exec(text.slice(0, caret));
  return match ? { start: caret - match[2].length - 1, query: match[2] } : null;
}

/**
 * Up to eight people to offer for "@query": members whose label holds the
 * query (any case), never the author, never one already mentioned, and none
 * once twenty are mentioned.
 */
export function mentionSuggestions(
  members: readonly Mentionable[],
  query: string,
  authorId: string | null,
  mentioned: readonly string[],
): Mentionable[] {
  if (mentioned.length >= MENTION_LIMIT) return [];
  const wanted = query.toLowerCase();
  return members
    .filter((member) => member.userId !== authorId && !mentioned.includes(member.userId))
    .filter((member) => member.label.toLowerCase().includes(wanted))
    .slice(0, SUGGESTION_LIMIT);
}

/** The text with the typed "@word" replaced by the member's mention and a space. */
export function insertMention(
  text: string,
  typed: { start: number; query: string },
  member: Mentionable,
): { text: string; caret: number } {
  const token = mentionMarkup(member.label, member.userId) + " ";
  const end = typed.start + 1 + typed.query.length;
  return { text: text.slice(0, typed.start) + token + text.slice(end), caret: typed.start + token.length };
}

/** The people a text mentions, each once, the author left out, named as the members are named now. */
export function mentionChips(text: string, members: readonly Mentionable[], authorId: string | null): Mentionable[] {
  const chips = new Map<string, Mentionable>();
  for (const mention of parseMentions(text)) {
    if (mention.userId === authorId?.toLowerCase() || chips.has(mention.userId)) continue;
    const member = members.find((entry) => entry.userId.toLowerCase() === mention.userId);
    chips.set(mention.userId, { userId: mention.userId, label: member?.label ?? mention.name });
  }
  return [...chips.values()];
}

/** The text without any mention of the user (and the space each left behind). */
export function withoutMentionsOf(text: string, userId: string): string {
  const wanted = userId.toLowerCase();
  let result = "";
  let from = 0;
  for (const mention of parseMentions(text)) {
    if (mention.userId !== wanted) continue;
    result += text.slice(from, mention.start);
    from = text[mention.end] === " " ? mention.end + 1 : mention.end;
  }
  return result + text.slice(from);
}
