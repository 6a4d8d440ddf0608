// Keeps the secrets the host was given (tokens, login codes, credentials in a
// run input) out of everything it writes: events, replies and its log.

// Never a plain /key$/: "sessionKey" must stay readable.
const SECRET_KEY =
  /token|secret|password|passwd|api[-_]?key|publishable[-_]?key|private[-_]?key|access[-_]?key|authorization|credential|cookie/i;
const MIN_SECRET_LENGTH = 4;
// The newest secrets of a run input, a login or an answer; older ones drop
// out so a long-lived host does not grow without end. Stored credentials are
// kept apart and never drop out.
const MAX_SECRETS = 256;
// What a token printed by a tool looks like: one long run of token
// characters with letters and digits mixed, or a well-known token prefix.
const TOKEN_WORD = /[A-Za-z0-9_\-.+=~]{20,}/g;
const TOKEN_PREFIX = /^(sk-|ghp_|gho_|ghu_|ghs_|github_pat_|xox[abp]-|eyJ)/;
const URL_PART = /https?:\/\/[^\s"'<>]+/g;
// A secret counts only as a whole value: never inside a longer word.
const WORD_CHAR = '[\\p{L}\\p{N}_-]';
export const REDACTED = '[redacted]';

function looksLikeToken(word) {
  return TOKEN_PREFIX.test(word) || (/[A-Za-z]/.test(word) && /[0-9]/.test(word));
}

function escaped(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export class Redactor {
  #recent = new Set();
  #kept = new Map();
  /** @type {RegExp | false | null} null: not built since the last change; false: nothing to hide */
  #pattern = null;

  add(value) {
    const secret = typeof value === 'string' ? value.trim() : '';
    if (secret.length < MIN_SECRET_LENGTH) return;
    this.#recent.delete(secret);
    this.#recent.add(secret);
    if (this.#recent.size > MAX_SECRETS) this.#recent.delete(this.#recent.values().next().value);
    this.#pattern = null;
  }

  // A stored credential under its name: replaced when the name is stored again.
  keep(name, value) {
    const secret = typeof value === 'string' ? value.trim() : '';
    if (secret.length >= MIN_SECRET_LENGTH) this.#kept.set(name, secret);
    else this.#kept.delete(name);
    this.#pattern = null;
  }

  // Output of a tool that may print a token (a login): every token-shaped
  // word outside a web address is remembered as a secret and replaced. The
  // address stays whole, the user must open it.
  scrubTokens(text) {
    if (typeof text !== 'string') return text;
    let last = 0;
    let scrubbed = '';
    for (const url of text.matchAll(URL_PART)) {
      scrubbed += this.#scrubWords(text.slice(last, url.index)) + url[0];
      last = url.index + url[0].length;
    }
    return scrubbed + this.#scrubWords(text.slice(last));
  }

  #scrubWords(text) {
    return text.replace(TOKEN_WORD, (word) => {
      // A sentence's full stop is not part of the token.
      const token = word.replace(/\.+$/, '');
      if (!looksLikeToken(token)) return word;
      this.add(token);
      return REDACTED + word.slice(token.length);
    });
  }

  #secretPattern() {
    if (this.#pattern === null) {
      // Longest first, so a secret containing another is removed whole.
      const secrets = [...new Set([...this.#kept.values(), ...this.#recent])].sort((a, b) => b.length - a.length);
      this.#pattern = secrets.length
        ? new RegExp(`(?<!${WORD_CHAR})(?:${secrets.map(escaped).join('|')})(?!${WORD_CHAR})`, 'gu')
        : false;
    }
    return this.#pattern;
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
    const pattern = this.#secretPattern();
    if (typeof text !== 'string' || !pattern) return text;
    return text.replace(pattern, REDACTED);
  }

  deep(value) {
    if (!this.#secretPattern()) return value;
    if (typeof value === 'string') return this.text(value);
    if (Array.isArray(value)) return value.map((item) => this.deep(item));
    if (value && typeof value === 'object') {
      return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, this.deep(item)]));
    }
    return value;
  }
}
