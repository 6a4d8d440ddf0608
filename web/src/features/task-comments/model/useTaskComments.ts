import { useCallback, useEffect, useRef, useState } from "react";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { useTranslate } from "@/platform/i18n/locale";
import {
  commentContentForSave,
  commentPhotoRefusal,
  deleteTaskComment,
  isBlankComment,
  loadTaskComments,
  PHOTOS_PER_COMMENT,
  saveTaskComment,
  type CommentAuthor,
  type TaskComment,
  type TaskCommentRow,
  type TaskScope,
} from "@/features/tasks";
import { commentFromRow, mergeComments, OPTIMISTIC_PREFIX } from "./commentList";
import { useTaskPages } from "./useTaskPages";

const messageOf = (failure: unknown, fallback: string) =>
  failure instanceof Error && failure.message ? failure.message : fallback;

/** Uploads one photo as an attachment of a comment (the attachments feature does this). */
export type PhotoUploader = (file: File, commentId: string) => Promise<unknown>;

/**
 * The comments of one task: pages of 30 from the newest, older pages on
 * demand, kept live from the "task-comments" channel, written through the
 * comment procedures with an optimistic copy shown at once.
 */
export function useTaskComments(scope: TaskScope | null, me: CommentAuthor | null, uploadPhoto: PhotoUploader) {
  const t = useTranslate();
  const deleted = useRef(new Set<string>());
  const pages = useTaskPages<TaskComment>(
    scope,
    {
      load: async (current, cursor) => {
        const page = await loadTaskComments(current, cursor);
        return { items: page.comments, nextCursor: page.nextCursor, hasMore: page.hasMore };
      },
      merge: (list, incoming) => mergeComments(list, incoming, deleted.current),
      failureText: t("tasks.collaborationError"),
    },
    () => {
      deleted.current = new Set();
    },
  );
  const { items: comments, setItems: setComments, setError, loadPage, ensureItem } = pages;
  const [sending, setSending] = useState(false);
  const key = scope ? `${scope.accountId}:${scope.projectId}:${scope.taskId}` : "";

  useEffect(() => {
    if (!scope) return;
    const channel = subscribeCatchingUp(
      createUniqueChannel(`task-comments:${scope.accountId}:${scope.taskId}`, backendClient).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "task_comments", filter: `task_id=eq.${scope.taskId}` },
        (change) => {
          const row = (change.eventType === "DELETE" ? change.old : change.new) as TaskCommentRow;
          if (change.eventType === "DELETE" || row.deleted_at) {
            deleted.current.add(row.id);
            setComments((list) => list.filter((comment) => comment.id !== row.id));
            return;
          }
          if (row.account_id !== scope.accountId || row.project_id !== scope.projectId) return;
          // A new comment from elsewhere: its author card and mentions come with a page read.
          setComments((list) => {
            const known = list.find((comment) => comment.id === row.id);
            if (!known) queueMicrotask(() => void loadPage(false));
            return mergeComments(list, [commentFromRow(row, known, [])], deleted.current);
          });
        },
      ),
      () => void loadPage(false),
    );
    return () => void backendClient.removeChannel(channel);
  }, [key, loadPage, setComments]);

  const createComment = useCallback(
    async (text: string, photos: File[] = []) => {
      if (!scope || !me) return;
      if (photos.length > PHOTOS_PER_COMMENT) throw new Error(t("tasks.maxPhotos", { count: PHOTOS_PER_COMMENT }));
      for (const photo of photos) {
        const refusal = commentPhotoRefusal(photo);
        if (refusal) throw new Error(t(refusal.key, refusal.params));
      }
      const content = commentContentForSave(text.trim(), photos.length);
      if (isBlankComment(content) && photos.length === 0) return;
      const now = new Date().toISOString();
      const optimistic: TaskComment = {
        id: OPTIMISTIC_PREFIX + crypto.randomUUID(),
        account_id: scope.accountId,
        project_id: scope.projectId,
        task_id: scope.taskId,
        author_user_id: me.id,
        content,
        deleted_at: null,
        created_at: now,
        updated_at: now,
        author: me,
        mention_user_ids: [],
      };
      setSending(true);
      setError(null);
      setComments((list) => mergeComments(list, [optimistic], deleted.current));
      let saved: TaskCommentRow | null = null;
      try {
        saved = await saveTaskComment(scope, content);
        const row = saved;
        setComments((list) =>
          mergeComments(
            list.filter((comment) => comment.id !== optimistic.id),
            [commentFromRow(row, { ...optimistic, id: row.id }, [])],
            deleted.current,
          ),
        );
        for (const photo of photos) await uploadPhoto(photo, row.id);
      } catch (failure) {
        if (!saved) setComments((list) => list.filter((comment) => comment.id !== optimistic.id));
        setError(messageOf(failure, t("tasks.collaborationError")));
        throw failure;
      } finally {
        setSending(false);
      }
    },

    [key, me, uploadPhoto, t],
  );

  /** Own comments only; the comment shows the new text at once and gets the old one back if the save fails. */
  const editComment = useCallback(
    async (commentId: string, text: string, photoCount: number) => {
      const previous = comments.find((item) => item.id === commentId);
      if (!scope || !previous || previous.author_user_id !== me?.id || previous.author_agent_id) return;
      const content = commentContentForSave(text.trim(), photoCount);
      if (isBlankComment(content) && photoCount === 0) return;
      const edited: TaskComment = { ...previous, content, updated_at: new Date().toISOString() };
      setComments((list) => list.map((item) => (item.id === commentId ? edited : item)));
      try {
        const row = await saveTaskComment(scope, content, commentId);
        setComments((list) => list.map((item) => (item.id === commentId ? commentFromRow(row, previous, []) : item)));
      } catch (failure) {
        // Put the old text back only while nothing newer replaced the edit.
        setComments((list) => list.map((item) => (item.id === commentId && item === edited ? previous : item)));
        setError(messageOf(failure, t("tasks.collaborationError")));
        throw failure;
      }
    },

    [key, comments, me, t],
  );

  const deleteComment = useCallback(
    async (commentId: string) => {
      const comment = comments.find((item) => item.id === commentId);
      if (!scope || !comment || comment.author_user_id !== me?.id || comment.author_agent_id) return;
      deleted.current.add(commentId);
      setComments((list) => list.filter((item) => item.id !== commentId));
      try {
        await deleteTaskComment(scope, commentId);
      } catch (failure) {
        deleted.current.delete(commentId);
        setComments((list) => mergeComments(list, [comment], deleted.current));
        setError(messageOf(failure, t("tasks.collaborationError")));
      }
    },

    [key, comments, me, t],
  );

  /** Opening a task at a comment: older pages are read until it shows; false when it is not there. */
  const ensureCommentLoaded = useCallback(
    (commentId: string) => ensureItem((comment) => comment.id === commentId),
    [ensureItem],
  );

  return {
    comments,
    loading: pages.loading,
    sending,
    error: pages.error,
    hasMore: pages.hasMore,
    loadOlder: () => loadPage(true),
    ensureCommentLoaded,
    refetch: () => loadPage(false),
    createComment,
    editComment,
    deleteComment,
  };
}

export type TaskCommentsState = ReturnType<typeof useTaskComments>;
