// Keeps the secrets the host was given (tokens, login codes, credentials in a
// run input) out of everything it writes: events, replies and its log.

// Never a plain /key$/: "sessionKey" must stay readable.
const SECRET_KEY =
  /token|secret|password|passwd|api[-_]?key|publishable[-_]?key|private[-_]?key|access[-_]?key|authorization|credential|cookie/i;
const MIN_SECRET_LENGTH = 4;
export const REDACTED = '[redacted]';

export class Redactor {
  #secrets = new Set();

  add(value) {
    if (typeof value === 'string' && value.trim().length >= MIN_SECRET_LENGTH) {
      this.#secrets.add(value);
      const trimmed = value.trim();
      if (trimmed !== value) this.#secrets.add(trimmed);
    }
  }

  // Remembers every text found under a key that names a secret, and every
  // value of an MCP server's environment or headers.
  collectFrom(value, underSecretKey = false) {
    if (typeof value === 'string') {
      if (underSecretKey) this.add(value);
    } else if (Array.isArray(value)) {
      for (const item of value) this.collectFrom(item, underSecretKey);
    } else if (value && typeof value === 'object') {
      for (const [key, item] of Object.entries(value)) {
        const secretKey = underSecretKey || SECRET_KEY.test(key) || key === 'env' || key === 'headers';
        this.collectFrom(item, secretKey);
      }
    }
  }

  text(text) {
    if (typeof text !== 'string' || this.#secrets.size === 0) return text;
    let result = text;
    // Longest first, so a secret containing another is removed whole.
    for (const secret of [...this.#secrets].sort((a, b) => b.length - a.length)) {
      result = result.split(secret).join(REDACTED);
    }
    return result;
  }

  deep(value) {
    if (this.#secrets.size === 0) return value;
    if (typeof value === 'string') return this.text(value);
    if (Array.isArray(value)) return value.map((item) => this.deep(item));
    if (value && typeof value === 'object') {
      return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, this.deep(item)]));
    }
    return value;
  }
}
