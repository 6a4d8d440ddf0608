const CONFLICT_PREFIX = "merge-conflict:";
const MESSAGE_LIMIT = 700;
const RESULT_LIMIT = 1000;

export interface MergeConflictRef {
  source: string;
  target: string;
}

/**
 * A desktop runner's merge result as the requester's page reads it back.
 * A conflict travels as JSON; its message is shortened until the whole
 * encoded text fits, because a cut through the JSON would lose the conflict.
 */
export function encodeDesktopMergeMessage(message: string, conflict: MergeConflictRef | null): string {
  if (!conflict) return message.slice(0, RESULT_LIMIT);
  let kept = message.slice(0, MESSAGE_LIMIT);
  for (;;) {
    const encoded =
      CONFLICT_PREFIX + JSON.stringify({ source: conflict.source, target: conflict.target, message: kept });
    if (encoded.length <= RESULT_LIMIT || kept === "") return encoded;
    kept = kept.slice(0, Math.max(0, kept.length - Math.ceil((encoded.length - RESULT_LIMIT) / 2)));
  }
}

export function decodeDesktopMergeMessage(text: string): { text: string | null; conflict: MergeConflictRef | null } {
  if (!text.startsWith(CONFLICT_PREFIX)) return { text, conflict: null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text.slice(CONFLICT_PREFIX.length));
  } catch {
    return { text, conflict: null };
  }
  const record = parsed && typeof parsed === "object" ? (parsed as Record<string, unknown>) : {};
  if (typeof record.source !== "string" || typeof record.target !== "string") return { text, conflict: null };
  return {
    text: typeof record.message === "string" ? record.message : null,
    conflict: { source: record.source, target: record.target },
  };
}
