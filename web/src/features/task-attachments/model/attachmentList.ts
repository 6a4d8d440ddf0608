import type { TaskAttachment, TaskAttachmentRow } from "@/features/tasks";

/** Newest first, by creation time then id, as the list is read. */
function newestFirst(a: TaskAttachment, b: TaskAttachment): number {
  return b.created_at.localeCompare(a.created_at) || b.id.localeCompare(a.id);
}

/**
 * A row from realtime or a late read merged into the list: deleted rows and
 * rows remembered as deleted leave it; a known row keeps its uploader card.
 */
export function mergeAttachment(
  list: readonly TaskAttachment[],
  row: TaskAttachmentRow & { uploader?: TaskAttachment["uploader"] },
  deleted: ReadonlySet<string>,
): TaskAttachment[] {
  const others = list.filter((item) => item.id !== row.id);
  if (row.deleted_at || deleted.has(row.id)) return others;
  const known = list.find((item) => item.id === row.id);
  const uploader = row.uploader ??
    known?.uploader ?? { id: row.uploaded_by ?? "", email: "", full_name: null, avatar: null };
  return [...others, { ...row, uploader }].sort(newestFirst);
}

/** Attachments of the task itself, not of its comments. */
export const taskLevelAttachments = (list: readonly TaskAttachment[]) => list.filter((item) => !item.comment_id);
