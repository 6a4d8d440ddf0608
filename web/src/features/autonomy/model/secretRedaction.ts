// Failure texts become task comments every member of the project reads; a
// provider's error may quote the credential it was given.

const REDACTED = "[redacted]";
const SECRET_NAME = String.raw`(?:[\w-]*(?:token|secret|password|passwd|api[-_]?key|private[-_]?key|access[-_]?key|credential|cookie)[\w-]*)`;
const PATTERNS: Array<[RegExp, (match: string, ...groups: string[]) => string]> = [
  // "Authorization: Bearer abc", "bearer abc"
  [/\b(Bearer|Basic)\s+[A-Za-z0-9._~+/=-]{8,}/gi, (_match, scheme) => `${scheme} ${REDACTED}`],
  // token=abc, "apiKey": "abc", password: abc
  [
    new RegExp(String.raw`(["']?${SECRET_NAME}["']?\s*[:=]\s*)(["']?)[^\s"',;&]{4,}\2`, "gi"),
    (_match, lead, quote) => `${lead}${quote}${REDACTED}${quote}`,
  ],
  // https://user:secret@host
  [/(\b[a-z][a-z0-9+.-]*:\/\/)[^\s/@:]+:[^\s/@]+@/gi, (_match, scheme) => `${scheme}${REDACTED}@`],
  // well-known token shapes
  [
    /\b(?:sk-[A-Za-z0-9_-]{12,}|gh[pousr]_[A-Za-z0-9]{16,}|github_pat_[A-Za-z0-9_]{16,}|xox[abpr]-[A-Za-z0-9-]{10,})/g,
    () => REDACTED,
  ],
  // JSON web tokens
  [/\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}/g, () => REDACTED],
];

/** The text with the credentials it quotes replaced by "[redacted]". */
export function redactSecrets(text: string): string {
  let redacted = text;
  for (const [pattern, replace] of PATTERNS) redacted = redacted.replace(pattern, replace as never);
  return redacted;
}
