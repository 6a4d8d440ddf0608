import {
  isBlankComment,
  parseMentions,
  type CommentAuthor,
  type TaskComment,
  type TaskCommentRow,
} from "@/features/tasks";

export const OPTIMISTIC_PREFIX = "optimistic:";

function creationOrder(a: TaskComment, b: TaskComment): number {
  return a.created_at.localeCompare(b.created_at) || a.id.localeCompare(b.id);
}

const isOptimistic = (comment: TaskComment) => comment.id.startsWith(OPTIMISTIC_PREFIX);

/** The stored row of a comment still shown as its optimistic copy: same author, same text. */
function echoes(stored: TaskComment, optimistic: TaskComment): boolean {
  return (
    isOptimistic(optimistic) &&
    !isOptimistic(stored) &&
    stored.author_user_id === optimistic.author_user_id &&
    stored.content === optimistic.content
  );
}

/**
 * Comments merged by id, kept in creation order: of two copies the one
 * updated later wins; comments remembered as deleted never come back. A stored
 * comment takes the place of its optimistic copy, since the live channel or a
 * page read can bring it before the save itself has answered.
 */
export function mergeComments(
  list: readonly TaskComment[],
  incoming: readonly TaskComment[],
  deleted: ReadonlySet<string>,
): TaskComment[] {
  const byId = new Map(list.map((comment) => [comment.id, comment]));
  for (const comment of incoming) {
    const copy = byId.has(comment.id) ? undefined : [...byId.values()].find((known) => echoes(comment, known));
    if (copy) byId.delete(copy.id);
    const known = byId.get(comment.id);
    if (!known || known.updated_at <= comment.updated_at) byId.set(comment.id, comment);
  }
  return [...byId.values()].filter((comment) => !deleted.has(comment.id)).sort(creationOrder);
}

/** A row from the comments channel as a comment, keeping the author card and mentions already known. */
export function commentFromRow(row: TaskCommentRow, known: TaskComment | undefined, mentionIds: string[]): TaskComment {
  const author: CommentAuthor = known?.author ?? {
    id: row.author_user_id ?? "",
    email: null,
    full_name: null,
    avatar: null,
  };
  return { ...row, author, mention_user_ids: known?.mention_user_ids ?? mentionIds };
}

/** The name a comment's author shows: an agent's name, else the person's name, else e-mail, else the fallback. */
export function authorLabel(comment: TaskComment, agentName: string | undefined, fallback: string): string {
  if (comment.author_agent_id) return agentName ?? fallback;
  return comment.author.full_name || comment.author.email || fallback;
}

/** The text with every mention written as "@" and its name. */
export function mentionFreeText(content: string): string {
  let text = "";
  let at = 0;
  for (const mention of parseMentions(content)) {
    text += content.slice(at, mention.start) + "@" + mention.name;
    at = mention.end;
  }
  return text + content.slice(at);
}

/** The comments as context for an agent: one line each, author and text. */
export function commentsPromptBlock(comments: readonly TaskComment[], noComments: string, member: string): string {
  const lines = comments
    .filter((comment) => !isBlankComment(comment.content))
    .map((comment) => `- ${authorLabel(comment, undefined, member)}: ${mentionFreeText(comment.content).trim()}`);
  return lines.length > 0 ? lines.join("\n") : noComments;
}
