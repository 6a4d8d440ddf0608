export const PREREVIEW_MESSAGES_LIMIT = 60_000;

/** The reviewer's streamed output, keeping only its last 60,000 characters. */
export class PrereviewBuffer {
  private text = "";

  appendText(delta: string): void {
    this.text = (this.text + delta).slice(-PREREVIEW_MESSAGES_LIMIT);
  }

  /** An activity of the reviewer (reading a file, running a search) on a line of its own. */
  appendActivity(label: string): void {
    this.appendText(`\n${label}\n`);
  }

  get messages(): string {
    return this.text;
  }
}

/** The parts of a draft that decide which registered review belongs to it. */
export interface DraftReviewKeyParts {
  projectId: string;
  name: string;
  description?: string | null;
  checklistTexts?: readonly string[];
}

export function draftReviewKey(parts: DraftReviewKeyParts): string {
  return JSON.stringify([
    parts.projectId,
    parts.name.trim(),
    (parts.description ?? "").trim(),
    (parts.checklistTexts ?? []).map((text) => text.trim()),
  ]);
}
