export const ATTACHMENT_BUCKET = "task-attachments";
export const ATTACHMENT_MAX_BYTES = 10 * 1024 * 1024;
export const ATTACHMENT_MAX_MB = 10;
export const ATTACHMENTS_PER_TASK = 20;
export const PHOTOS_PER_COMMENT = 8;
export const ATTACHMENT_PICKER_ACCEPT = "image/*,.pdf,.doc,.docx,.xls,.xlsx,.ppt,.pptx,.txt,.html,.csv";
export const COMMENT_PHOTO_ACCEPT = "image/jpeg,image/png,image/gif,image/webp,image/heic,image/heif";

const PHOTO_TYPES = COMMENT_PHOTO_ACCEPT.split(",");
export const ATTACHMENT_TYPES: readonly string[] = [
  ...PHOTO_TYPES,
  "application/pdf",
  "application/msword",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  "application/vnd.ms-excel",
  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  "application/vnd.ms-powerpoint",
  "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  "text/plain",
  "text/html",
  "text/csv",
];

/** A refusal: its translation key and the values it names. */
export interface AttachmentRefusal {
  key: string;
  params?: Record<string, unknown>;
}

type FileFacts = { size: number; type: string };

/** Why a file cannot be attached to a task, or null when it can. */
export function attachmentRefusal(file: FileFacts): AttachmentRefusal | null {
  if (file.size <= 0) return { key: "attachmentValidation.emptyFile" };
  if (file.size > ATTACHMENT_MAX_BYTES)
    return { key: "attachmentValidation.fileTooLarge", params: { mb: ATTACHMENT_MAX_MB } };
  if (!ATTACHMENT_TYPES.includes(file.type.trim().toLowerCase()))
    return { key: "attachmentValidation.unsupportedType" };
  return null;
}

/** As a task file, and only photos go on comments. */
export function commentPhotoRefusal(file: FileFacts): AttachmentRefusal | null {
  const refusal = attachmentRefusal(file);
  if (refusal) return refusal;
  return PHOTO_TYPES.includes(file.type.trim().toLowerCase()) ? null : { key: "attachmentValidation.photosOnly" };
}

/** How many of the offered files still fit, and the refusal when some do not. */
export function attachmentSlots(
  alreadyAttached: number,
  offered: number,
): { accepted: number; refusal: AttachmentRefusal | null } {
  const free = Math.max(ATTACHMENTS_PER_TASK - alreadyAttached, 0);
  return offered <= free
    ? { accepted: offered, refusal: null }
    : { accepted: free, refusal: { key: "tasks.attachmentLimit", params: { count: ATTACHMENTS_PER_TASK } } };
}

export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

const MISSING_OBJECT_TEXTS = ["not found", "not exist", "object not found", "no such file"];

/** True when a storage failure says the stored file is gone. */
export function isMissingObjectError(message: string): boolean {
  const text = message.toLowerCase();
  return MISSING_OBJECT_TEXTS.some((part) => text.includes(part));
}

/**
 * The file-name part of an attachment's object name, built as the backend
 * builds it (the registration checks the upload is at that exact name):
 * accents decomposed, every run of characters other than letters, digits,
 * ".", "_" and "-" made one "_", every run of two or more dots made "_", at
 * most 249 characters, "file" when only dots are left. No "/" and no ".."
 * can survive, so a name never reaches outside the attachment's folder.
 */
export function safeAttachmentName(fileName: string): string {
  const safe = fileName
    .replace(/^ +| +$/g, "")
    .normalize("NFD")
    .replace(/[^A-Za-z0-9._-]+/g, "_")
    .replace(/\.{2,}/g, "_")
    .slice(0, 249);
  return /^\.*$/.test(safe) ? "file" : safe;
}
