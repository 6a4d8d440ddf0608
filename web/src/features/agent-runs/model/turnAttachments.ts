import type { PromptAttachment } from "./promptContext";
import type { AgentRunImage } from "./runInput";

export const TURN_IMAGE_LIMIT = 6;
export const TURN_IMAGE_MAX_BYTES = 4 * 1024 * 1024;

export type TurnAttachments = { attachments: PromptAttachment[]; images: AgentRunImage[] };

/** An attachment as stored, with the uploader the prompt names. */
export type StoredAttachment = {
  id: string;
  file_name: string;
  content_type: string | null;
  byte_size: number;
  storage_path: string;
  comment_id: string | null;
  uploaded_by: string | null;
  uploader: { full_name: string | null; email: string | null } | null;
};

export type AttachmentFiles = {
  signedUrl: (path: string) => Promise<string>;
  /** The file behind a link; null when it cannot be read. */
  download: (url: string) => Promise<Uint8Array | null>;
};

function extensionOf(contentType: string): string {
  const subtype = contentType.split("/")[1]?.split(";")[0]?.trim().toLowerCase() ?? "";
  const cleaned = (subtype === "jpeg" ? "jpg" : subtype).replace(/[^a-z0-9]/g, "");
  return cleaned || "png";
}

/** The name the agent host gives the image file: never a path, never a hidden or empty name. */
export function turnImageFileName(attachmentId: string, fileName: string, contentType: string | null): string {
  const dot = fileName.lastIndexOf(".");
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  const base = stem.replace(/[^\p{L}\p{N}._-]/gu, "_") || "image";
  return `${attachmentId}-${base}.${extensionOf(contentType ?? "")}`;
}

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let at = 0; at < bytes.length; at += chunk) binary += String.fromCharCode(...bytes.subarray(at, at + chunk));
  return btoa(binary);
}

async function linkOf(files: AttachmentFiles, path: string): Promise<string | null> {
  try {
    return await files.signedUrl(path);
  } catch {
    return null;
  }
}

async function imageOf(files: AttachmentFiles, url: string): Promise<Uint8Array | null> {
  try {
    const bytes = await files.download(url);
    return bytes && bytes.length > 0 && bytes.length <= TURN_IMAGE_MAX_BYTES ? bytes : null;
  } catch {
    return null;
  }
}

function isSendableImage(attachment: StoredAttachment): boolean {
  return (attachment.content_type ?? "").startsWith("image/") && attachment.byte_size <= TURN_IMAGE_MAX_BYTES;
}

/**
 * The task's attachments as a turn lists them, newest first, and the newest
 * six images (4 MiB each at most) sent along; one unreadable image is left out
 * without failing the turn.
 */
export async function prepareTurnAttachments(
  stored: readonly StoredAttachment[],
  files: AttachmentFiles,
): Promise<TurnAttachments> {
  const result: TurnAttachments = { attachments: [], images: [] };
  for (const attachment of stored) {
    const url = await linkOf(files, attachment.storage_path);
    const entry: PromptAttachment = {
      id: attachment.id,
      file_name: attachment.file_name,
      content_type: attachment.content_type,
      comment_id: attachment.comment_id,
      url,
      uploaded_by_user_id: attachment.uploaded_by,
      uploader: attachment.uploader
        ? { full_name: attachment.uploader.full_name, email: attachment.uploader.email }
        : null,
    };
    result.attachments.push(entry);
    if (result.images.length >= TURN_IMAGE_LIMIT || !url || !isSendableImage(attachment)) continue;
    const bytes = await imageOf(files, url);
    if (!bytes) continue;
    const fileName = turnImageFileName(attachment.id, attachment.file_name, attachment.content_type);
    entry.cli_file_name = fileName;
    entry.image_attached = true;
    result.images.push({
      mimeType: attachment.content_type || "image/png",
      data: toBase64(bytes),
      fileName,
      attachmentId: attachment.id,
      commentId: attachment.comment_id,
    });
  }
  return result;
}
