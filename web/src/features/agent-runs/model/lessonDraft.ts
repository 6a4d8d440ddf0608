// A lesson a person writes by hand or from a comment, checked before it is
// proposed to the project.
import { z } from "zod";

const bounded = (max: number) => z.string().trim().min(1).max(max);

export const lessonDraftSchema = z.object({
  title: bounded(160),
  situation: bounded(1000),
  content: bounded(4000),
  evidence: bounded(4000),
  tags: z.array(bounded(50)).max(12),
  kind: z.enum(["lesson", "procedure"]),
});

export type LessonDraft = z.infer<typeof lessonDraftSchema>;

/** Where a proposed lesson comes from: the comment it was written from, else a new manual key. */
export function lessonSourceKey(commentId: string | null, newId: () => string = () => crypto.randomUUID()): string {
  return commentId ? `comment:${commentId}` : `manual:${newId()}`;
}
