import {
  formatTokenUsage,
  hasTokenUsage,
  usageOfMessage,
  withoutTokenLine,
  type StoredChatMessage,
} from "@/features/agents";

export interface AnswerParts {
  /** The answer's text without the token line it was saved with. */
  body: string;
  /** The usage footer, in the reader's language where the usage is known; null without one. */
  usageLine: string | null;
  /** Titles of the project lessons the agent was given. */
  lessons: string[];
}

function lessonTitles(metadata: StoredChatMessage["metadata"]): string[] {
  const lessons = metadata?.project_lessons;
  if (!Array.isArray(lessons)) return [];
  return lessons.flatMap((lesson: unknown) => {
    const title = (lesson as { title?: unknown } | null)?.title;
    return typeof title === "string" && title.trim() ? [title.trim()] : [];
  });
}

/**
 * An answer split for display. Saved answers end with their token line:
 * it moves to the footer, redrawn from the stored usage so that it reads in
 * the reader's language; a line the usage cannot redraw (the model reported
 * none) is kept as it was written.
 */
export function answerParts(message: StoredChatMessage): AnswerParts {
  const body = withoutTokenLine(message.content);
  const usage = usageOfMessage(message);
  const writtenLine = body === message.content ? null : message.content.slice(body.length).trim();
  const usageLine = usage && hasTokenUsage(usage) ? formatTokenUsage(usage) : writtenLine;
  return { body, usageLine: usageLine || null, lessons: lessonTitles(message.metadata) };
}
