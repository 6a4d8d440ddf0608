import { spawn } from 'node:child_process';

// The desktop's own keyring (the freedesktop Secret Service, e.g. GNOME
// Keyring or KWallet), reached through libsecret's secret-tool. A secret
// travels to it on standard input only, never on a command line. It counts
// as present only on a session bus this process was given: without one the
// tools would try to start a bus of their own, which no desktop would see.

const PROBE_TIMEOUT_S = 5;
// Storing or reading may wait for the user to unlock the keyring.
const KEYRING_TIMEOUT_MS = 120_000;
const APPLICATION = 'plinthwick-office';

export class SecretServiceError extends Error {
  /** @param {string} message */
  constructor(message) {
    super(message);
    this.name = 'SecretServiceError';
    this.code = 'secret-service-failed';
  }
}

/**
 * @param {string} program @param {string[]} args @param {NodeJS.ProcessEnv} env
 * @param {{ input?: string, timeoutMs?: number }} [options]
 * @returns {Promise<{ code: number | null, stdout: string, stderr: string }>}
 */
function run(program, args, env, { input = '', timeoutMs = KEYRING_TIMEOUT_MS } = {}) {
  return new Promise((resolve) => {
    const child = spawn(program, args, { env, stdio: ['pipe', 'pipe', 'pipe'], timeout: timeoutMs });
    let stdout = '';
    let stderr = '';
    child.stdout.setEncoding('utf8').on('data', (text) => (stdout += text));
    child.stderr.setEncoding('utf8').on('data', (text) => (stderr += text));
    child.on('error', (error) => resolve({ code: null, stdout, stderr: error.message }));
    child.on('close', (code) => resolve({ code, stdout, stderr }));
    child.stdin.on('error', () => {});
    child.stdin.end(input);
  });
}

export class SecretService {
  /** @type {Promise<boolean> | null} */
  #present = null;

  /**
   * @param {{ env?: NodeJS.ProcessEnv, scope: string }} options
   *   scope: what tells this host's secrets apart from those of another
   *   product folder on the same keyring.
   */
  constructor({ env = process.env, scope }) {
    this.env = env;
    this.scope = scope;
  }

  /** Whether a Secret Service answers on this process's session bus; asked once. */
  present() {
    this.#present ??= this.#probe();
    return this.#present;
  }

  async #probe() {
    if (!this.env.DBUS_SESSION_BUS_ADDRESS) return false;
    const answer = await run(
      'gdbus',
      [
        'call',
        '--session',
        '--timeout',
        String(PROBE_TIMEOUT_S),
        '--dest',
        'org.freedesktop.secrets',
        '--object-path',
        '/org/freedesktop/secrets',
        '--method',
        'org.freedesktop.DBus.Properties.Get',
        'org.freedesktop.Secret.Service',
        'Collections',
      ],
      this.env,
      { timeoutMs: (PROBE_TIMEOUT_S + 1) * 1000 },
    );
    if (answer.code !== 0) return false;
    // Without arguments secret-tool only prints its usage; null: it is not installed.
    return (await run('secret-tool', [], this.env)).code !== null;
  }

  /** @param {string} name */
  #attributes(name) {
    return ['application', APPLICATION, 'scope', this.scope, 'name', name];
  }

  /** @param {string} name @param {string} label @param {string} secret */
  async store(name, label, secret) {
    const answer = await run('secret-tool', ['store', '--label', label, ...this.#attributes(name)], this.env, {
      input: secret,
    });
    if (answer.code !== 0)
      throw new SecretServiceError(`Impossibile salvare nel portachiavi del sistema: ${reason(answer)}`);
  }

  /** The secret kept under `name`, or null when the keyring has none. @param {string} name */
  async lookup(name) {
    const answer = await run('secret-tool', ['lookup', ...this.#attributes(name)], this.env);
    // secret-tool answers 1 with nothing on either stream for a missing item.
    if (answer.code === 1 && !answer.stderr.trim()) return null;
    if (answer.code !== 0)
      throw new SecretServiceError(`Impossibile leggere dal portachiavi del sistema: ${reason(answer)}`);
    return answer.stdout;
  }

  /** @param {string} name */
  async clear(name) {
    const answer = await run('secret-tool', ['clear', ...this.#attributes(name)], this.env);
    if (answer.code !== 0 && answer.stderr.trim()) {
      throw new SecretServiceError(`Impossibile cancellare dal portachiavi del sistema: ${reason(answer)}`);
    }
  }
}

/** @param {{ code: number | null, stderr: string }} answer */
function reason(answer) {
  return answer.stderr.trim() || `codice ${answer.code}`;
}
