import { parseMentions } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import { personName, type PromptComment } from "./promptContext";

const ZERO_WIDTH_SPACES = /\u200b/g;

/** A comment's text as plain words: mentions as names, no zero-width spaces, "(foto)" when empty. */
export function plainCommentText(content: string): string {
  let text = "";
  let last = 0;
  for (const mention of parseMentions(content)) {
    text += content.slice(last, mention.start) + mention.name;
    last = mention.end;
  }
  text = (text + content.slice(last)).replace(ZERO_WIDTH_SPACES, "").trim();
  return text || translate("agentPrompt.photoOnly");
}

export function commentsBlock(comments: readonly PromptComment[]): string {
  if (!comments.length) return translate("agentPrompt.noComments");
  return comments
    .map(
      (comment) =>
        `- ${personName(comment.author, translate("agentPrompt.member"))}: ${plainCommentText(comment.content)}`,
    )
    .join("\n");
}
