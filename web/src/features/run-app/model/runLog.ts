// The run's output as the log shows it: one clean line per chunk, its web
// addresses apart so they can become links.

// CSI and OSC sequences, then any other escape with one following character.
// eslint-disable-next-line no-control-regex
const ESCAPES = /\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[@-_]/g;
// Control characters other than tab, line feed and carriage return.
// eslint-disable-next-line no-control-regex
const CONTROLS = /[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]/g;
const TRAILING_PUNCTUATION = /[),.;:!?]+$/;
const HTTP_ADDRESS = /https?:\/\/[^\s<>"'`]+/g;

/** Escapes and controls removed, only what the last carriage return left, no trailing blanks. */
export function cleanRunLogText(text: string): string {
  const plain = text.replace(ESCAPES, "").replace(CONTROLS, "");
  const afterReturn = plain.slice(plain.lastIndexOf("\r") + 1);
  return afterReturn.replace(/[ \t]+$/, "");
}

export type RunLogPart = { text: string; url?: string };

/** The text split into plain parts and http(s) addresses (without trailing punctuation). */
export function splitRunLogLinks(text: string): RunLogPart[] {
  const parts: RunLogPart[] = [];
  let last = 0;
  for (const match of text.matchAll(HTTP_ADDRESS)) {
    const url = match[0].replace(TRAILING_PUNCTUATION, "");
    if (!url) continue;
    const start = match.index;
    if (start > last) parts.push({ text: text.slice(last, start) });
    parts.push({ text: url, url });
    last = start + url.length;
  }
  if (last < text.length) parts.push({ text: text.slice(last) });
  return parts;
}
