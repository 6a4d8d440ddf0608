import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';

// A desktop keyring of its own for a test: a private session bus with GNOME
// Keyring's Secret Service on it, its login keyring created and unlocked in a
// scratch folder. It ends with its bus.

/** @param {string} dir @returns {Promise<{ env: { DBUS_SESSION_BUS_ADDRESS: string }, lookup: (...attributes: string[]) => string | null, stop: () => void }>} */
export async function startKeyring(dir) {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    bus.stdout.setEncoding('utf8').on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.split('\n')[0].trim());
    });
    bus.once('error', reject);
    bus.once('exit', (code) => reject(new Error(`dbus-daemon ended (${code})`)));
  });
  const home = path.join(dir, 'keyring-home');
  const runtime = path.join(home, 'run');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  const keyringEnv = { ...env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_RUNTIME_DIR: runtime };
  // Unlocked before anything asks for the service, or it would start locked.
  const unlocked = spawnSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
    input: 'test-keyring-password',
    env: keyringEnv,
    encoding: 'utf8',
  });
  if (unlocked.status !== 0) throw new Error(`gnome-keyring-daemon: ${unlocked.stderr || unlocked.error}`);
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address },
    lookup: (...attributes) => {
      const found = spawnSync('secret-tool', ['lookup', ...attributes], { env, encoding: 'utf8' });
      return found.status === 0 ? found.stdout : null;
    },
    stop: () => bus.kill(),
  };
}
