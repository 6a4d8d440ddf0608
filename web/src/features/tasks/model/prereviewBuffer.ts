export const PREREVIEW_MESSAGES_LIMIT = 60_000;

/** The reviewer's streamed output, keeping only its last 60,000 characters. */
export class PrereviewBuffer {
  private text = "";

  appendText(delta: string): void {
    const kept = (this.text + delta).slice(-PREREVIEW_MESSAGES_LIMIT);
    // A cut through a surrogate pair would leave half a character, which
    // the backend refuses as text.
    this.text = /^[\udc00-\udfff]/.test(kept) ? kept.slice(1) : kept;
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
