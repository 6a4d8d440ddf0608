// A lesson as the editor writes it, checked before it is saved: every text
// trimmed, within its length, and at most twelve short tags.
import { translate } from "@/platform/i18n/translator";

export type LessonKind = "lesson" | "procedure";

export interface LessonDraft {
  title: string;
  situation: string;
  content: string;
  evidence: string;
  tags: string[];
  kind: LessonKind;
}

/** Where a proposal was taken from: a task's comment. */
export interface LessonSource {
  taskId: string;
  commentId: string;
}

export const EMPTY_DRAFT: LessonDraft = {
  title: "",
  situation: "",
  content: "",
  evidence: "",
  tags: [],
  kind: "lesson",
};

const LIMITS = { title: 160, situation: 1000, content: 4000, evidence: 4000 } as const;
const MAX_TAGS = 12;
const MAX_TAG_LENGTH = 50;

/** The tags of a comma-separated text, trimmed, empty parts dropped. */
export function tagsOf(text: string): string[] {
  return text
    .split(",")
    .map((tag) => tag.trim())
    .filter(Boolean);
}

export function trimmedDraft(draft: LessonDraft): LessonDraft {
  return {
    title: draft.title.trim(),
    situation: draft.situation.trim(),
    content: draft.content.trim(),
    evidence: draft.evidence.trim(),
    tags: draft.tags.map((tag) => tag.trim()),
    kind: draft.kind,
  };
}

/** What the draft breaks, one message each; none for a draft that may be saved. */
export function lessonDraftProblems(draft: LessonDraft): string[] {
  const trimmed = trimmedDraft(draft);
  const problems: string[] = [];
  for (const field of Object.keys(LIMITS) as Array<keyof typeof LIMITS>) {
    const length = trimmed[field].length;
    if (length < 1 || length > LIMITS[field]) {
      problems.push(translate(`learning.invalid_${field}`, { max: String(LIMITS[field]) }));
    }
  }
  if (trimmed.tags.length > MAX_TAGS || trimmed.tags.some((tag) => tag.length < 1 || tag.length > MAX_TAG_LENGTH)) {
    problems.push(translate("learning.invalid_tags", { count: String(MAX_TAGS), max: String(MAX_TAG_LENGTH) }));
  }
  if (trimmed.kind !== "lesson" && trimmed.kind !== "procedure") problems.push(translate("learning.invalid_kind"));
  return problems;
}

/** The first draft of a proposal taken from a task's comment: its text as the lesson, its origin as the evidence. */
export function draftOfComment(content: string, taskName: string): LessonDraft {
  const text = content.trim();
  const firstLine = text.split("\n", 1)[0].trim();
  return {
    ...EMPTY_DRAFT,
    title: firstLine.slice(0, LIMITS.title),
    content: text.slice(0, LIMITS.content),
    evidence: translate("learning.commentEvidence", { task: taskName }),
  };
}
