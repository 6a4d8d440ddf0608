import { translate } from "@/platform/i18n/translator";
import { attachmentsByOther, personName, type PromptAttachment, type PromptComment } from "./promptContext";
import { plainCommentText } from "./commentText";
import { wrapUntrustedSource } from "./untrustedSource";

const COMMENT_EXCERPT = 160;

function commentExcerpt(comment: PromptComment): string {
  return plainCommentText(comment.content).replace(/\s+/g, " ").slice(0, COMMENT_EXCERPT);
}

function attachmentLabel(attachment: PromptAttachment, options: AttachmentsOptions): string {
  let label = `${attachment.file_name} (${attachment.content_type ?? ""})`;
  if (attachment.uploader) {
    const author = personName(attachment.uploader, translate("agentPrompt.unknownMember"));
    const other = Boolean(attachment.uploaded_by_user_id) && attachment.uploaded_by_user_id !== options.currentUserId;
    label = translate(other ? "agentPrompt.attachmentOtherMember" : "agentPrompt.attachmentAuthor", { label, author });
  }
  if (attachment.comment_id) {
    const comment = options.comments.find((candidate) => candidate.id === attachment.comment_id);
    label += comment
      ? translate("agentPrompt.attachmentCommentRelation", {
          author: personName(comment.author, translate("agentPrompt.member")),
          text: commentExcerpt(comment),
        })
      : translate("agentPrompt.attachmentCommentIdRelation", { id: attachment.comment_id });
  }
  if (attachment.cli_file_name) label += translate("agentPrompt.attachmentCliFile", { name: attachment.cli_file_name });
  return label;
}

function attachmentLine(attachment: PromptAttachment, options: AttachmentsOptions): string {
  const label = attachmentLabel(attachment, options);
  if (attachment.image_attached) return translate("agentPrompt.attachmentImage", { label });
  if (attachment.url) return translate("agentPrompt.attachmentFile", { label, url: attachment.url });
  return translate("agentPrompt.attachmentFileNoUrl", { label });
}

export type AttachmentsOptions = {
  currentUserId: string | null;
  remote: boolean;
  comments: readonly PromptComment[];
};

/** The task's attachments as the agent reads them, wrapped when someone else uploaded one. */
export function attachmentsPromptBlock(attachments: readonly PromptAttachment[], options: AttachmentsOptions): string {
  if (!attachments.length) return translate("agentPrompt.noAttachments");
  const list = attachments.map((attachment) => attachmentLine(attachment, options)).join("\n");
  const wrap = options.remote || attachmentsByOther(attachments, options.currentUserId);
  const parts = [wrap ? wrapUntrustedSource("task-attachments", list) : list];
  if (attachments.some((attachment) => attachment.image_attached)) parts.push(translate("agentPrompt.photosThisTurn"));
  if (wrap) parts.push(translate("agentPrompt.mediaUntrustedRule"));
  return parts.join("\n");
}
