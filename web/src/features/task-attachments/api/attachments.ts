import { backendClient } from "@/platform/backend";
import {
  ATTACHMENT_BUCKET,
  ATTACHMENT_LINK_SECONDS,
  attachmentStoragePath,
  deleteTaskAttachment,
  registerTaskAttachment,
  removeAttachmentFile,
  replaceTaskAttachment,
  uploadTaskAttachment,
  type TaskAttachment,
  type TaskScope,
} from "@/features/tasks";

const factsOf = (attachmentId: string, file: File) => ({
  attachmentId,
  fileName: file.name,
  contentType: file.type,
  byteSize: file.size,
});

/**
 * A new attachment: the bytes go to the attachment's own path first (the
 * registration checks they are there), then the record. A failed
 * registration removes the bytes again, so nothing is left half made.
 */
export async function attachFile(
  scope: TaskScope,
  file: File,
  uploader: TaskAttachment["uploader"],
  commentId: string | null = null,
): Promise<TaskAttachment> {
  const attachmentId = crypto.randomUUID();
  const path = await uploadTaskAttachment(scope, attachmentId, file);
  try {
    const row = await registerTaskAttachment(scope, { ...factsOf(attachmentId, file), commentId });
    return { ...row, uploader };
  } catch (failure) {
    await removeAttachmentFile(path).catch(() => undefined);
    throw failure;
  }
}

/**
 * New bytes for an attachment (an annotated image, say). They go to the path
 * of the new name, writing over the object only when the name is the same;
 * the record then switches to them and the old object goes. A refused switch
 * removes the new object when it was a different one.
 */
export async function replaceAttachmentFile(
  scope: TaskScope,
  attachment: TaskAttachment,
  file: File,
): Promise<TaskAttachment> {
  const path = attachmentStoragePath(scope, attachment.id, file.name);
  const samePath = path === attachment.storage_path;
  await uploadTaskAttachment(scope, attachment.id, file, { storagePath: path, upsert: true });
  let replaced;
  try {
    replaced = await replaceTaskAttachment(scope, factsOf(attachment.id, file));
  } catch (failure) {
    if (!samePath) await removeAttachmentFile(path).catch(() => undefined);
    throw failure;
  }
  if (!samePath) await removeAttachmentFile(attachment.storage_path).catch(() => undefined);
  forgetDownloadUrl(attachment.id);
  return { ...replaced, uploader: attachment.uploader };
}

/** Marks the attachment deleted, then removes its bytes (a failure there is only logged). */
export async function removeAttachment(scope: TaskScope, attachment: TaskAttachment): Promise<void> {
  forgetDownloadUrl(attachment.id);
  await deleteTaskAttachment(scope, attachment.id);
  await removeAttachmentFile(attachment.storage_path).catch((failure: unknown) =>
    console.warn("Rimozione del file allegato non riuscita:", failure),
  );
}

// A download address is reused while more than a minute of an assumed
// 55-minute life is left (the server's clock may run ahead of ours).
const ASSUMED_LIFE_MS = 3300 * 1000;
const MARGIN_MS = 60 * 1000;
const downloadUrls = new Map<string, { url: string; expiresAt: number }>();

/** A signed address that downloads the attachment under its file name (never shown inline). */
export async function downloadAttachmentUrl(attachment: TaskAttachment, now = Date.now()): Promise<string> {
  const cached = downloadUrls.get(attachment.id);
  if (cached && cached.expiresAt - now > MARGIN_MS) return cached.url;
  const { data, error } = await backendClient.storage
    .from(ATTACHMENT_BUCKET)
    .createSignedUrl(attachment.storage_path, ATTACHMENT_LINK_SECONDS, { download: attachment.file_name });
  if (error || !data) throw new Error(error?.message ?? attachment.storage_path);
  downloadUrls.set(attachment.id, { url: data.signedUrl, expiresAt: now + ASSUMED_LIFE_MS });
  return data.signedUrl;
}

export function forgetDownloadUrl(attachmentId: string): void {
  downloadUrls.delete(attachmentId);
}
