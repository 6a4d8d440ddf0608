import { useCallback, useEffect, useRef, useState } from "react";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { useTranslate } from "@/platform/i18n/locale";
import { attachmentRefusal, loadTaskAttachments, type TaskAttachment, type TaskScope } from "@/features/tasks";
import { attachFile, downloadAttachmentUrl, removeAttachment, replaceAttachmentFile } from "../api/attachments";
import { mergeAttachment } from "./attachmentList";

const messageOf = (failure: unknown, fallback: string) =>
  failure instanceof Error && failure.message ? failure.message : fallback;

/**
 * The attachments of one task, kept in step with the backend: loaded when the
 * task changes, merged from the "task-attachments" channel, written through
 * the attachment procedures. Results of an older task are dropped.
 */
export function useTaskAttachments(scope: TaskScope | null, currentUserId: string | null) {
  const t = useTranslate();
  const [attachments, setAttachments] = useState<TaskAttachment[]>([]);
  const [loading, setLoading] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const deleted = useRef(new Set<string>());
  const generation = useRef(0);
  const key = scope ? `${scope.accountId}:${scope.projectId}:${scope.taskId}` : "";

  const refetch = useCallback(async () => {
    if (!scope) return;
    const mine = ++generation.current;
    setLoading(true);
    try {
      const rows = await loadTaskAttachments(scope);
      if (mine === generation.current) {
        setAttachments(rows.filter((row) => !deleted.current.has(row.id)));
        setError(null);
      }
    } catch (failure) {
      if (mine === generation.current) setError(messageOf(failure, t("tasks.attachmentsError")));
    } finally {
      if (mine === generation.current) setLoading(false);
    }
  }, [key, t]);

  useEffect(() => {
    deleted.current = new Set();
    setAttachments([]);
    void refetch();
    if (!scope) return;
    const channel = subscribeCatchingUp(
      createUniqueChannel(`task-attachments:${scope.accountId}:${scope.taskId}`, backendClient).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "task_attachments", filter: `task_id=eq.${scope.taskId}` },
        (change) => {
          const row = (change.eventType === "DELETE" ? change.old : change.new) as TaskAttachment;
          if (change.eventType === "DELETE") {
            deleted.current.add(row.id);
            setAttachments((list) => list.filter((item) => item.id !== row.id));
            return;
          }
          if (row.account_id !== scope.accountId || row.project_id !== scope.projectId) return;
          if (row.deleted_at) deleted.current.add(row.id);
          setAttachments((list) => mergeAttachment(list, row, deleted.current));
        },
      ),
      () => void refetch(),
    );
    return () => void backendClient.removeChannel(channel);
  }, [key, refetch]);

  const guarded = useCallback(
    async <T>(work: () => Promise<T>): Promise<T> => {
      setUploading(true);
      setError(null);
      try {
        return await work();
      } catch (failure) {
        setError(messageOf(failure, t("tasks.uploadError")));
        throw failure;
      } finally {
        setUploading(false);
      }
    },
    [t],
  );

  const checked = useCallback(
    (file: File) => {
      const refusal = attachmentRefusal(file);
      if (refusal) throw new Error(t(refusal.key, refusal.params));
    },
    [t],
  );

  const uploadAttachment = useCallback(
    (file: File, commentId: string | null = null) =>
      guarded(async () => {
        if (!scope) throw new Error(t("tasks.uploadError"));
        checked(file);
        const uploader = { id: currentUserId ?? "", email: "", full_name: null, avatar: null };
        const saved = await attachFile(scope, file, uploader, commentId);
        setAttachments((list) => mergeAttachment(list, saved, deleted.current));
        return saved;
      }),

    [key, guarded, checked, currentUserId, t],
  );

  const replaceAttachment = useCallback(
    (attachment: TaskAttachment, file: File) =>
      guarded(async () => {
        if (!scope) throw new Error(t("tasks.uploadError"));
        checked(file);
        const saved = await replaceAttachmentFile(scope, attachment, file);
        setAttachments((list) => mergeAttachment(list, saved, deleted.current));
        return saved;
      }),

    [key, guarded, checked, t],
  );

  const deleteAttachment = useCallback(
    async (attachmentId: string) => {
      const attachment = attachments.find((item) => item.id === attachmentId);
      if (!scope || !attachment || attachment.uploaded_by !== currentUserId) return;
      deleted.current.add(attachmentId);
      setAttachments((list) => list.filter((item) => item.id !== attachmentId));
      try {
        await removeAttachment(scope, attachment);
      } catch (failure) {
        deleted.current.delete(attachmentId);
        setAttachments((list) => mergeAttachment(list, attachment, deleted.current));
        setError(messageOf(failure, t("tasks.deleteAttachmentError")));
        throw failure;
      }
    },

    [key, attachments, currentUserId, t],
  );

  return {
    attachments,
    loading,
    uploading,
    error,
    uploadAttachment,
    replaceAttachment,
    deleteAttachment,
    getSignedUrl: downloadAttachmentUrl,
    refetch,
  };
}

export type TaskAttachmentsState = ReturnType<typeof useTaskAttachments>;
