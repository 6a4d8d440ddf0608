import { backendClient, dataOrThrow, fetchInChunks } from "@/platform/backend";
import { ATTACHMENT_BUCKET, isMissingObjectError, safeAttachmentName } from "../model/attachments";
import { callTaskRpc } from "./taskRpc";

/** A row of `task_attachments`. */
export interface TaskAttachmentRow {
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
}

export interface AttachmentUploader {
  id: string;
  email: string;
  full_name: string | null;
  avatar: string | null;
}

export type TaskAttachment = TaskAttachmentRow & { uploader: AttachmentUploader };

export const ATTACHMENT_LINK_SECONDS = 3600;

export type AttachmentScope = { accountId: string; projectId: string; taskId: string };

/** The task's attachments that were not deleted, newest first, with who uploaded them. */
export async function loadTaskAttachments(scope: AttachmentScope): Promise<TaskAttachment[]> {
  const rows = dataOrThrow(
    await backendClient
      .from("task_attachments")
      .select("*")
      .eq("account_id", scope.accountId)
      .eq("project_id", scope.projectId)
      .eq("task_id", scope.taskId)
      .is("deleted_at", null)
      .order("created_at", { ascending: false })
      .order("id", { ascending: false })
      .returns<TaskAttachmentRow[]>(),
  );
  const uploaderIds = [...new Set(rows.map((row) => row.uploaded_by).filter((id): id is string => Boolean(id)))];
  const profiles = dataOrThrow(
    await fetchInChunks<AttachmentUploader>(uploaderIds, (slice) =>
      backendClient.from("profiles").select("id, email, full_name, avatar").in("id", slice),
    ),
  );
  const byId = new Map(profiles.map((profile) => [profile.id, profile]));
  return rows.map((row) => ({
    ...row,
    uploader: byId.get(row.uploaded_by ?? "") ?? {
      id: row.uploaded_by ?? "",
      email: "",
      full_name: null,
      avatar: null,
    },
  }));
}

/** Where an attachment's file is stored: account, project, task, attachment id and the safe file name. */
export function attachmentStoragePath(scope: AttachmentScope, attachmentId: string, fileName: string): string {
  return [scope.accountId, scope.projectId, scope.taskId, attachmentId, safeAttachmentName(fileName)].join("/");
}

export type AttachmentFacts = { attachmentId: string; fileName: string; contentType: string; byteSize: number };

function fileArgs(scope: AttachmentScope, facts: AttachmentFacts) {
  return {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
    p_task_id: scope.taskId,
    p_attachment_id: facts.attachmentId,
    p_file_name: facts.fileName,
    p_content_type: facts.contentType,
    p_byte_size: facts.byteSize,
  };
}

export function registerTaskAttachment(
  scope: AttachmentScope,
  facts: AttachmentFacts & { commentId?: string | null },
): Promise<TaskAttachmentRow> {
  return callTaskRpc("register_task_attachment", { ...fileArgs(scope, facts), p_comment_id: facts.commentId ?? null });
}

export function replaceTaskAttachment(scope: AttachmentScope, facts: AttachmentFacts): Promise<TaskAttachmentRow> {
  return callTaskRpc("replace_task_attachment", fileArgs(scope, facts));
}

export async function deleteTaskAttachment(scope: AttachmentScope, attachmentId: string): Promise<void> {
  await callTaskRpc("delete_task_attachment", {
    p_account_id: scope.accountId,
    p_project_id: scope.projectId,
    p_task_id: scope.taskId,
    p_attachment_id: attachmentId,
  });
}

/** Uploads the file to its path (the standard one unless given); never overwrites unless asked. */
export async function uploadTaskAttachment(
  scope: AttachmentScope,
  attachmentId: string,
  file: File,
  options: { storagePath?: string; upsert?: boolean } = {},
): Promise<string> {
  const path = options.storagePath ?? attachmentStoragePath(scope, attachmentId, file.name);
  const { error } = await backendClient.storage
    .from(ATTACHMENT_BUCKET)
    .upload(path, file, { contentType: file.type || undefined, upsert: options.upsert ?? false });
  if (error) throw new Error(error.message);
  return path;
}

/** Removes a stored file; one already gone is not an error. */
export async function removeAttachmentFile(path: string): Promise<void> {
  const { error } = await backendClient.storage.from(ATTACHMENT_BUCKET).remove([path]);
  if (error && !isMissingObjectError(error.message)) throw new Error(error.message);
}

export async function signedAttachmentUrl(path: string): Promise<string> {
  const { data, error } = await backendClient.storage
    .from(ATTACHMENT_BUCKET)
    .createSignedUrl(path, ATTACHMENT_LINK_SECONDS);
  if (error || !data?.signedUrl) throw new Error(error?.message ?? path);
  return data.signedUrl;
}
