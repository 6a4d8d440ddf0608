import { translate } from "@/platform/i18n/translator";
import { wrapUntrustedSource } from "./untrustedSource";

/** A confirmed project lesson as the backend picks it for a turn. */
export type ProjectLesson = {
  id: string;
  revision: number;
  title: string;
  situation: string | null;
  content: string;
  evidence?: unknown;
  kind: string;
};

export const LEARNING_CONTEXT_LIMIT = 8;
export const LEARNING_CONTEXT_CHARACTERS = 12_000;

function isLesson(value: unknown): value is ProjectLesson {
  if (typeof value !== "object" || value === null) return false;
  const lesson = value as Record<string, unknown>;
  return typeof lesson.id === "string" && typeof lesson.title === "string" && typeof lesson.content === "string";
}

/** The backend's best lessons, at most 8 and together at most 12,000 characters of JSON. */
export function selectLessons(rows: unknown): ProjectLesson[] {
  const chosen: ProjectLesson[] = [];
  for (const row of Array.isArray(rows) ? rows : []) {
    if (chosen.length === LEARNING_CONTEXT_LIMIT) break;
    if (!isLesson(row)) continue;
    const lesson: ProjectLesson = {
      id: row.id,
      revision: Number(row.revision) || 0,
      title: row.title,
      situation: typeof row.situation === "string" ? row.situation : null,
      content: row.content,
      ...(row.evidence !== undefined ? { evidence: row.evidence } : {}),
      kind: typeof row.kind === "string" ? row.kind : "lesson",
    };
    if (JSON.stringify([...chosen, lesson]).length > LEARNING_CONTEXT_CHARACTERS) continue;
    chosen.push(lesson);
  }
  return chosen;
}

/** What the lessons are chosen for: the task's name, the message and its description, or the chat message. */
export function learningQuery(message: string, task: { name: string; description?: string | null } | null): string {
  if (!task) return message;
  return [task.name, message, task.description ?? ""].join("\n");
}

/** The lessons as a system-prompt part; marked untrusted, since people and agents wrote them. */
export function learningContextPrompt(lessons: readonly ProjectLesson[]): string {
  if (!lessons.length) return "";
  return `${translate("agentPrompt.projectLessons")}\n${wrapUntrustedSource("project-lessons", JSON.stringify(lessons))}`;
}
