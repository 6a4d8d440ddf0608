import { spawn } from 'node:child_process';

// Every git operation of the host goes through here: the real git executable,
// arguments as an array (never a shell string), no prompt of any kind, and a
// time-out of its own, so a fetch waiting on credentials fails with a clear
// text instead of holding its caller for ever.

const GIT_BINARY = 'git';
export const DEFAULT_TIMEOUT_MS = 120_000;
export const NETWORK_TIMEOUT_MS = 300_000;
const MAX_OUTPUT_BYTES = 256 * 1024 * 1024;

/** The environment git runs in: the host's, without any way to ask a person. */
export function gitEnvironment(base = process.env, extra = {}) {
  return {
    ...base,
    GIT_TERMINAL_PROMPT: '0',
    GIT_ASKPASS: '',
    SSH_ASKPASS: '',
    GCM_INTERACTIVE: 'never',
    // ssh would otherwise ask on the terminal for an unknown host or a passphrase
    GIT_SSH_COMMAND: base.GIT_SSH_COMMAND ?? 'ssh -o BatchMode=yes',
    LC_ALL: 'C',
    LANGUAGE: 'C',
    ...extra,
  };
}

export class GitError extends Error {
  /**
   * @param {string} message
   * @param {{ code: string, args: string[], exitCode?: number | null, stdout?: string, stderr?: string }} details
   */
  constructor(message, { code, args, exitCode = null, stdout = '', stderr = '' }) {
    super(message);
    this.name = 'GitError';
    /** Stable code: "git-failed", "git-timeout", "git-missing", "git-output-too-large". */
    this.code = code;
    this.args = args;
    this.exitCode = exitCode;
    this.stdout = stdout;
    this.stderr = stderr;
  }
}

/**
 * @typedef {object} GitRunOptions
 * @property {number} [timeoutMs]
 * @property {Record<string, string | undefined>} [env] variables added to the git environment
 * @property {string | Buffer} [input] written to git's standard input
 * @property {boolean} [allowFailure] resolve with the exit code instead of rejecting
 * @property {'utf8' | 'buffer'} [encoding]
 * @property {AbortSignal} [signal]
 */

/**
 * Runs `git <args>` in `cwd`.
 * @param {string} cwd
 * @param {string[]} args
 * @param {GitRunOptions} [options]
 * @returns {Promise<{ code: number, stdout: string, stderr: string, stdoutBytes: Buffer }>}
 */
export function runGit(cwd, args, options = {}) {
  const { timeoutMs = DEFAULT_TIMEOUT_MS, env = {}, input, allowFailure = false, signal } = options;
  return new Promise((resolve, reject) => {
    const child = spawn(GIT_BINARY, args, {
      cwd,
      env: gitEnvironment(process.env, env),
      stdio: ['pipe', 'pipe', 'pipe'],
      signal,
    });
    /** @type {Buffer[]} */
    const out = [];
    /** @type {Buffer[]} */
    const err = [];
    let outBytes = 0;
    let settled = false;
    const finish = (/** @type {() => void} */ action) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      action();
    };
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      finish(() =>
        reject(
          new GitError(`git ${args[0]} did not finish within ${Math.round(timeoutMs / 1000)} s`, {
            code: 'git-timeout',
            args,
          }),
        ),
      );
    }, timeoutMs);
    child.stdout.on('data', (chunk) => {
      outBytes += chunk.length;
      if (outBytes > MAX_OUTPUT_BYTES) {
        child.kill('SIGKILL');
        finish(() => reject(new GitError(`git ${args[0]}: output too large`, { code: 'git-output-too-large', args })));
        return;
      }
      out.push(chunk);
    });
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', (error) => {
      const missing = /** @type {NodeJS.ErrnoException} */ (error).code === 'ENOENT';
      finish(() =>
        reject(
          new GitError(missing ? 'git non è installato su questo computer' : error.message, {
            code: missing ? 'git-missing' : 'git-failed',
            args,
          }),
        ),
      );
    });
    child.on('close', (exitCode) => {
      const stdoutBytes = Buffer.concat(out);
      const stdout = stdoutBytes.toString('utf8');
      const stderr = Buffer.concat(err).toString('utf8');
      finish(() => {
        if (exitCode === 0 || allowFailure) {
          resolve({ code: exitCode ?? -1, stdout, stderr, stdoutBytes });
          return;
        }
        const text = stderr.trim() || stdout.trim() || `git ${args[0]} failed (exit ${exitCode})`;
        reject(new GitError(text, { code: 'git-failed', args, exitCode, stdout, stderr }));
      });
    });
    child.stdin.on('error', () => {
      // git may exit before reading its input; the exit code tells what happened
    });
    child.stdin.end(input ?? undefined);
  });
}

/** `runGit` for the output only, trimmed of its final newline. */
export async function gitOutput(/** @type {string} */ cwd, /** @type {string[]} */ args, options = {}) {
  const { stdout } = await runGit(cwd, args, options);
  return stdout.replace(/\n$/, '');
}
