// The persona's answer as it is being written: the JSON the agent streams
// starts with its "answer" text, which other windows show while it grows.
import type { AgentEvent } from "@/features/agents";

export const ANSWER_UPDATE_MS = 80;
export const RAW_ANSWER_LIMIT = 100_000;

const ANSWER_OPENING = /^\s*\{\s*"answer"\s*:\s*"/;
const SIMPLE_ESCAPES: Record<string, string> = {
  n: "\n",
  r: "\r",
  t: "\t",
  b: "\b",
  f: "\f",
  '"': '"',
  "\\": "\\",
  "/": "/",
};

function isHighSurrogate(code: number) {
  return code >= 0xd800 && code <= 0xdbff;
}

/** The "answer" text decoded so far from a JSON object still being written; empty when it does not lead. */
export function extractPartialAnswer(text: string): string {
  const opening = ANSWER_OPENING.exec(text);
  if (!opening) return "";
  let decoded = "";
  let index = opening[0].length;
  while (index < text.length) {
    const char = text[index];
    if (char === '"') break;
    if (char !== "\\") {
      decoded += char;
      index += 1;
      continue;
    }
    const escape = text[index + 1];
    if (escape === undefined) break;
    if (escape in SIMPLE_ESCAPES) {
      decoded += SIMPLE_ESCAPES[escape];
      index += 2;
      continue;
    }
    if (escape !== "u") break;
    const hex = text.slice(index + 2, index + 6);
    if (!/^[0-9a-fA-F]{4}$/.test(hex)) break;
    decoded += String.fromCharCode(parseInt(hex, 16));
    index += 6;
  }
  const last = decoded.charCodeAt(decoded.length - 1);
  return decoded.length && isHighSurrogate(last) ? decoded.slice(0, -1) : decoded;
}

export type AnswerStream = {
  /** Feeds one agent event; true when it sent the first partial answer. */
  event(event: AgentEvent): boolean;
  close(): void;
};

/** Sends the partial answer of the turn's text to `send`: at once the first time, then at most every 80 ms. */
export function createAnswerStream(send: (text: string) => void): AnswerStream {
  let raw = "";
  let sent = false;
  let pending: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (pending !== null) clearTimeout(pending);
    pending = null;
  };
  return {
    event(event) {
      if (event.type === "message_start") {
        cancel();
        raw = "";
        sent = false;
        send("");
        return false;
      }
      if (event.type !== "text_delta" || typeof event.text !== "string") return false;
      raw = (raw + event.text).slice(0, RAW_ANSWER_LIMIT);
      if (!sent) {
        const partial = extractPartialAnswer(raw);
        if (partial) {
          sent = true;
          send(partial);
          return true;
        }
        return false;
      }
      if (pending === null) {
        pending = setTimeout(() => {
          pending = null;
          send(extractPartialAnswer(raw));
        }, ANSWER_UPDATE_MS);
      }
      return false;
    },
    close() {
      cancel();
      send("");
    },
  };
}
