// A project run request that cannot be carried out, with a stable code beside
// the text the user reads.
export class RunError extends Error {
  /** @param {string} code @param {string} message */
  constructor(code, message) {
    super(message);
    this.name = 'RunError';
    this.code = code;
  }
}
