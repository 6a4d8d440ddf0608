// Files attached to a task or to its comments, in the "task-attachments" bucket.
export { attachFile, downloadAttachmentUrl, removeAttachment, replaceAttachmentFile } from "./api/attachments";
export { mergeAttachment, taskLevelAttachments } from "./model/attachmentList";
export { useTaskAttachments, type TaskAttachmentsState } from "./model/useTaskAttachments";
export { AttachmentsTab, ImagePreview } from "./components/AttachmentsTab";
