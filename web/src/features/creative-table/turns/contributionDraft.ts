// The body of a contribution while the agent is still writing its JSON
// answer: read from the start of the streamed object, shown only once the
// answer has said it contributes. Any deviation from JSON shows nothing.
const DRAFT_LIMIT = 5000;
const ESCAPES: Record<string, string> = { '"': '"', "\\": "\\", "/": "/", b: "\b", f: "\f", n: "\n", r: "\r", t: "\t" };

type Read = { text: string; end: number; complete: boolean } | null;

const skipBlanks = (raw: string, at: number) => {
  while (at < raw.length && /\s/.test(raw[at])) at += 1;
  return at;
};

/** A JSON string from the quote at `at`; one cut off at the end is read as far as it goes; null when invalid. */
function readString(raw: string, at: number): Read {
  let text = "";
  let i = at + 1;
  while (i < raw.length) {
    const char = raw[i];
    if (char === '"') return { text, end: i + 1, complete: true };
    if (char < " ") return null;
    if (char !== "\\") {
      text += char;
      i += 1;
      continue;
    }
    if (i + 1 >= raw.length) break;
    const escape = raw[i + 1];
    if (escape === "u") {
      const hex = raw.slice(i + 2, i + 6);
      if (hex.length < 4 && /^[0-9a-fA-F]*$/.test(hex)) break;
      if (!/^[0-9a-fA-F]{4}$/.test(hex)) return null;
      text += String.fromCharCode(parseInt(hex, 16));
      i += 6;
    } else if (escape in ESCAPES) {
      text += ESCAPES[escape];
      i += 2;
    } else return null;
  }
  if (/[\uD800-\uDBFF]$/.test(text)) text = text.slice(0, -1);
  return { text, end: raw.length, complete: false };
}

/** The end of a value that is not a string: the next comma or closing brace at the object's own depth. */
function skipValue(raw: string, at: number): number | null {
  let depth = 0;
  for (let i = at; i < raw.length; i += 1) {
    const char = raw[i];
    if (char === '"') {
      const read = readString(raw, i);
      if (!read) return null;
      if (!read.complete) return raw.length;
      i = read.end - 1;
    } else if (char === "{" || char === "[") depth += 1;
    else if (char === "]" || (char === "}" && depth > 0)) depth -= 1;
    else if (depth === 0 && (char === "," || char === "}")) return i;
  }
  return raw.length;
}

export function extractContributionDraft(raw: string): string {
  let at = skipBlanks(raw, 0);
  if (raw[at] !== "{") return "";
  at += 1;
  let decision: string | null = null;
  let body: string | null = null;
  for (;;) {
    at = skipBlanks(raw, at);
    if (at >= raw.length || raw[at] === "}") break;
    if (raw[at] !== '"') return "";
    const key = readString(raw, at);
    if (!key) return "";
    if (!key.complete) break;
    at = skipBlanks(raw, key.end);
    if (at >= raw.length) break;
    if (raw[at] !== ":") return "";
    at = skipBlanks(raw, at + 1);
    if (at >= raw.length) break;
    if (raw[at] === '"') {
      const value = readString(raw, at);
      if (!value) return "";
      if (key.text === "body") body = value.text;
      if (!value.complete) break;
      if (key.text === "decision") decision = value.text;
      at = value.end;
    } else {
      const end = skipValue(raw, at);
      if (end === null) return "";
      at = end;
    }
    at = skipBlanks(raw, at);
    if (at >= raw.length || raw[at] === "}") break;
    if (raw[at] !== ",") return "";
    at += 1;
  }
  return decision === "contribute" && body ? body.slice(0, DRAFT_LIMIT) : "";
}
