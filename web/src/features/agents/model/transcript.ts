import { cleanAgentErrorText } from "./agentErrors";
import { eventText, type AgentEvent } from "./agentEvents";

/** What a transcript shows of a turn, in order. */
export type TranscriptEntry =
  | { kind: "text"; text: string }
  | { kind: "thinking"; id: string | null; text: string }
  | { kind: "activity"; label: string }
  | { kind: "toolError"; id: string | null; name: string; text: string }
  | { kind: "error"; text: string };

function detailText(event: AgentEvent): string {
  for (const value of [event.detail, event.result, event.label]) {
    if (typeof value === "string" && value.trim()) return value.trim();
  }
  return "";
}

function withLast<T extends TranscriptEntry>(
  entries: TranscriptEntry[],
  matches: (entry: TranscriptEntry) => entry is T,
  update: (entry: T) => T,
  create: () => T,
): TranscriptEntry[] {
  const last = entries.at(-1);
  if (last && matches(last)) return [...entries.slice(0, -1), update(last)];
  return [...entries, create()];
}

// The current message's text, which reasoning and tool lines may follow.
function replaceLastText(entries: TranscriptEntry[], next: (current: string) => string): TranscriptEntry[] {
  const last = entries.findLastIndex((entry) => entry.kind === "text");
  if (last < 0) return [...entries, { kind: "text", text: next("") }];
  return entries.map((entry, index) =>
    index === last && entry.kind === "text" ? { kind: "text", text: next(entry.text) } : entry,
  );
}

/**
 * The transcript after one more event. "message_start" opens a message
 * whose text the deltas grow and "final" replaces with the complete answer;
 * a tool call shows only when it failed. Empty text entries are not shown.
 */
export function applyTranscriptEvent(entries: TranscriptEntry[], event: AgentEvent): TranscriptEntry[] {
  const text = eventText(event);
  switch (event.type) {
    case "message_start":
      return [...entries, { kind: "text", text: "" }];
    case "text_delta":
      return replaceLastText(entries, (current) => current + text);
    case "thinking_delta": {
      const id = typeof event.toolCallId === "string" ? event.toolCallId : null;
      return withLast(
        entries,
        (entry): entry is { kind: "thinking"; id: string | null; text: string } =>
          entry.kind === "thinking" && entry.id === id,
        (entry) => ({ ...entry, text: entry.text + text }),
        () => ({ kind: "thinking", id, text }),
      );
    }
    case "activity":
      return typeof event.label === "string" && event.label
        ? [...entries, { kind: "activity", label: event.label }]
        : entries;
    case "tool_execution_end":
    case "activity_end":
      if (event.isError !== true) return entries;
      return [
        ...entries,
        {
          kind: "toolError",
          id: typeof event.toolCallId === "string" ? event.toolCallId : null,
          name: typeof event.toolName === "string" ? event.toolName : (event.label ?? ""),
          text: detailText(event),
        },
      ];
    case "final":
      return replaceLastText(entries, () => cleanAgentErrorText(text));
    case "error":
      return text.trim() ? [...entries, { kind: "error", text: text.trim() }] : entries;
    default:
      return entries;
  }
}
