import { backendClient, dataOrThrow, fetchInChunks, rowsOrThrow } from "@/platform/backend";
import {
  ATTACHMENT_BUCKET,
  callTaskRpc,
  isMissingObjectError,
  taskAttachmentPath,
  type TaskScope,
} from "@/features/tasks";

export interface UploaderCard {
  id: string;
  email: string | null;
  full_name: string | null;
  avatar: string | null;
}

/** A row of `task_attachments`, with the uploader's card. */
export interface TaskAttachment {
  id: string;
  account_id: string;
  project_id: string;
  task_id: string;
  comment_id: string | null;
  file_name: string;
  content_type: string;
  byte_size: number;
  storage_path: string;
  uploaded_by: string | null;
  created_at: string;
  deleted_at: string | null;
  uploader?: UploaderCard;
}

/** The task's attachments (task and comment files), newest first, with uploader cards. */
export async function listTaskAttachments(scope: TaskScope): Promise<TaskAttachment[]> {
  const rows = rowsOrThrow<TaskAttachment>(
    await backendClient
      .from("task_attachments")
      .select("*")
      .eq("account_id", scope.accountId)
      .eq("project_id", scope.projectId)
      .eq("task_id", scope.taskId)
      .is("deleted_at", null)
      .order("created_at", { ascending: false })
      .order("id", { ascending: false }),
  );
  const ids = [...new Set(rows.map((row) => row.uploaded_by).filter((id): id is string => Boolean(id)))];
  const cards = dataOrThrow(
    await fetchInChunks<UploaderCard>(ids, (slice) =>
      backendClient.from("profiles").select("id, email, full_name, avatar").in("id", slice),
    ),
  );
  const byId = new Map(cards.map((card) => [card.id, card]));
  return rows.map((row) => ({ ...row, uploader: byId.get(row.uploaded_by ?? "") }));
}

/** Stores the file's bytes; only a replacement may write over an existing object. */
async function storeBytes(path: string, file: File, overwrite: boolean): Promise<void> {
  const { error } = await backendClient.storage
    .from(ATTACHMENT_BUCKET)
    .upload(path, file, { contentType: file.type, upsert: overwrite });
  if (error) throw new Error(error.message);
}

/** Removes stored bytes; a file already gone counts as removed. */
export async function removeStoredAttachment(path: string): Promise<void> {
  const { error } = await backendClient.storage.from(ATTACHMENT_BUCKET).remove([path]);
  if (error && !isMissingObjectError(error.message)) throw new Error(error.message);
}

/**
 * A new attachment: the bytes go to the attachment's own path first (the
 * registration checks they are there), then the record. A failed
 * registration removes the bytes again, so nothing is left half made.
 */
export async function uploadTaskAttachment(
  scope: TaskScope,
  file: File,
  commentId: string | null = null,
): Promise<TaskAttachment> {
  const attachmentId = crypto.randomUUID();
  const path = taskAttachmentPath(scope, attachmentId, file.name);
  await storeBytes(path, file, false);
  try {
    return await callTaskRpc<TaskAttachment>("register_task_attachment", {
      p_account_id: scope.accountId,
      p_project_id: scope.projectId,
      p_task_id: scope.taskId,
      p_attachment_id: attachmentId,
      p_file_name: file.name,
      p_content_type: file.type,
      p_byte_size: file.size,
      p_comment_id: commentId,
    });
  } catch (failure) {
    await removeStoredAttachment(path).catch(() => undefined);
    throw failure;
  }
}

/**
 * New bytes for an attachment (an annotated image, say). They go to the path
 * of the new name, writing over the object only when the name is the same;
 * the record then switches to them and the old object goes. A refused switch
 * removes the new object when it was a different one.
 */
export async function replaceTaskAttachment(
  scope: TaskScope,
  attachment: TaskAttachment,
  file: File,
): Promise<TaskAttachment> {
  const path = taskAttachmentPath(scope, attachment.id, file.name);
  const samePath = path === attachment.storage_path;
  await storeBytes(path, file, true);
  let replaced: TaskAttachment;
  try {
    replaced = await callTaskRpc<TaskAttachment>("replace_task_attachment", {
      p_account_id: scope.accountId,
      p_project_id: scope.projectId,
      p_task_id: scope.taskId,
      p_attachment_id: attachment.id,
      p_file_name: file.name,
      p_content_type: file.type,
      p_byte_size: file.size,
    });
  } catch (failure) {
    if (!samePath) await removeStoredAttachment(path).catch(() => undefined);
    throw failure;
  }
  if (!samePath) await removeStoredAttachment(attachment.storage_path).catch(() => undefined);
  forgetSignedUrl(attachment.id);
  return { ...replaced, uploader: attachment.uploader };
}

/** Marks the attachment deleted, then removes its bytes (failures there are only logged). */
export async function deleteTaskAttachment(scope: TaskScope, attachment: TaskAttachment): Promise<void> {
  forgetSignedUrl(attachment.id);
  await callTaskRpc("delete_task_attachment", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
    p_task_id: scope.taskId,
    p_attachment_id: attachment.id,
  });
  await removeStoredAttachment(attachment.storage_path).catch((failure: unknown) =>
    console.warn("Rimozione del file allegato non riuscita:", failure),
  );
}

export const SIGNED_URL_SECONDS = 3600;
// A signed address is reused while more than a minute of an assumed
// 55-minute life is left (the server's clock may run ahead of ours).
const ASSUMED_LIFE_MS = 3300 * 1000;
const MARGIN_MS = 60 * 1000;
const signedUrls = new Map<string, { url: string; expiresAt: number }>();

/** A signed address of the attachment that downloads it under its file name. */
export async function signedAttachmentUrl(attachment: TaskAttachment, now = Date.now()): Promise<string> {
  const cached = signedUrls.get(attachment.id);
  if (cached && cached.expiresAt - now > MARGIN_MS) return cached.url;
  const { data, error } = await backendClient.storage
    .from(ATTACHMENT_BUCKET)
    .createSignedUrl(attachment.storage_path, SIGNED_URL_SECONDS, { download: attachment.file_name });
  if (error || !data) throw new Error(error?.message ?? "signed URL missing");
  signedUrls.set(attachment.id, { url: data.signedUrl, expiresAt: now + ASSUMED_LIFE_MS });
  return data.signedUrl;
}

/** A signed address for showing an image inline (no download disposition). */
export async function previewAttachmentUrl(attachment: TaskAttachment): Promise<string> {
  const { data, error } = await backendClient.storage
    .from(ATTACHMENT_BUCKET)
    .createSignedUrl(attachment.storage_path, SIGNED_URL_SECONDS);
  if (error || !data) throw new Error(error?.message ?? "signed URL missing");
  return data.signedUrl;
}

export function forgetSignedUrl(attachmentId: string): void {
  signedUrls.delete(attachmentId);
}
