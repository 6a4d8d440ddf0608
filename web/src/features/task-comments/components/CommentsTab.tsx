import { useEffect, useRef, useState } from "react";
import { BookmarkPlus, Pencil, Trash2 } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { PageListHead } from "./PageListHead";
import { Button } from "@/ui/kit/Button";
import { Textarea } from "@/ui/kit";
import { wasEdited, type TaskAttachment } from "@/features/tasks";
import { ImagePreview } from "@/features/task-attachments";
import { authorLabel, OPTIMISTIC_PREFIX } from "../model/commentList";
import type { Mentionable } from "../model/mentionSuggestions";
import type { TaskCommentsState } from "../model/useTaskComments";
import { CommentComposer } from "./CommentComposer";
import { CommentText } from "./CommentText";

interface CommentsTabProps {
  state: TaskCommentsState;
  members: Mentionable[];
  /** The task's attachments; a comment shows its own photos among them. */
  attachments: readonly TaskAttachment[];
  currentUserId: string | null;
  readOnly?: boolean;
  /** A comment to show highlighted, scrolled into the middle of view once. */
  targetId?: string | null;
  /** Proposes the comment for the project's memory; without it no comment offers that. */
  onRemember?(comment: { id: string; content: string }): void;
}

export function CommentsTab(props: CommentsTabProps) {
  const { state, members, attachments, currentUserId, readOnly = false, targetId = null, onRemember } = props;
  const t = useTranslate();
  const target = useRef<HTMLLIElement>(null);
  useEffect(() => {
    if (targetId) target.current?.scrollIntoView?.({ block: "center" });
  }, [targetId]);
  const nameOf = (userId: string) => members.find((member) => member.userId === userId)?.label;
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const photosOf = (commentId: string) => attachments.filter((photo) => photo.comment_id === commentId);
  const saveEdit = async () => {
    if (!editing) return;
    try {
      await state.editComment(editing.id, editing.text, photosOf(editing.id).length);
      setEditing(null);
    } catch {
      // the state shows the failure; the draft stays open
    }
  };
  return (
    <section className="flex flex-col gap-3">
      <PageListHead state={state} />
      <ul className="flex flex-col gap-2">
        {state.comments.map((comment) => (
          <li
            key={comment.id}
            ref={comment.id === targetId ? target : undefined}
            className={
              comment.id === targetId
                ? "rounded-md border border-primary p-2 ring-2 ring-primary"
                : "rounded-md border p-2"
            }
            data-testid="task-comment"
            data-targeted={comment.id === targetId || undefined}
          >
            <div className="flex items-center gap-2 text-xs text-muted-foreground">
              <span className="font-medium text-foreground">
                {authorLabel(comment, undefined, t("activity.member"))}
              </span>
              <span>{new Date(comment.created_at).toLocaleString("it-IT")}</span>
              {wasEdited(comment) ? <span>{t("tasks.edited")}</span> : null}
              {!readOnly && onRemember && !comment.id.startsWith(OPTIMISTIC_PREFIX) ? (
                <Button
                  type="button"
                  size="icon"
                  variant="ghost"
                  className="ml-auto h-6 w-6"
                  aria-label={t("learning.remember")}
                  onClick={() => onRemember({ id: comment.id, content: comment.content })}
                >
                  <BookmarkPlus />
                </Button>
              ) : null}
              {!readOnly && isSavedOwnComment(comment, currentUserId) ? (
                <span className="ml-auto flex">
                  {(
                    [
                      ["tasks.editComment", Pencil, () => setEditing({ id: comment.id, text: comment.content })],
                      ["tasks.deleteComment", Trash2, () => void state.deleteComment(comment.id)],
                    ] as const
                  ).map(([label, Icon, act]) => (
                    <Button
                      key={label}
                      type="button"
                      size="icon"
                      variant="ghost"
                      className="h-6 w-6"
                      aria-label={t(label)}
                      onClick={act}
                    >
                      <Icon />
                    </Button>
                  ))}
                </span>
              ) : null}
            </div>
            {editing?.id === comment.id ? (
              <div className="flex flex-col gap-1">
                <Textarea
                  aria-label={t("tasks.editComment")}
                  maxLength={5000}
                  value={editing.text}
                  onChange={(event) => setEditing({ id: comment.id, text: event.target.value })}
                />
                <div className="flex justify-end gap-1">
                  <Button type="button" size="sm" variant="ghost" onClick={() => setEditing(null)}>
                    {t("common.cancel")}
                  </Button>
                  <Button type="button" size="sm" onClick={() => void saveEdit()}>
                    {t("common.save")}
                  </Button>
                </div>
              </div>
            ) : (
              <CommentText content={comment.content} nameOf={nameOf} />
            )}
            <div className="grid grid-cols-2 gap-2">
              {photosOf(comment.id).map((photo) => (
                <ImagePreview key={photo.id} item={photo} />
              ))}
            </div>
          </li>
        ))}
      </ul>
      {readOnly ? null : (
        <CommentComposer
          members={members}
          authorId={currentUserId}
          sending={state.sending}
          onSubmit={(text, photos) => state.createComment(text, photos)}
        />
      )}
    </section>
  );
}

/** An own comment the backend holds: one still being sent has no id to edit or delete by yet. */
function isSavedOwnComment(
  comment: { id: string; author_user_id: string | null; author_agent_id?: string | null },
  currentUserId: string | null,
): boolean {
  return (
    comment.author_user_id === currentUserId && !comment.author_agent_id && !comment.id.startsWith(OPTIMISTIC_PREFIX)
  );
}
