import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

// A coding-agent tool runs in a process group of its own, so stopping it ends
// everything it started (shells, test runners, servers), not just the tool.
// The group is led by a small guard (tool_guard.mjs) that ends it when the
// host is gone, however the host ended; groups still running when the host
// exits normally are ended on the way out.

const KILL_GRACE_MS = 2000;
const GUARD = fileURLToPath(new URL('./tool_guard.mjs', import.meta.url));
const liveGroups = new Set();

export function signalGroup(/** @type {number} */ group, /** @type {NodeJS.Signals} */ signal) {
  try {
    process.kill(-group, signal);
  } catch {
    // the group is gone already
  }
}

process.on('exit', () => {
  for (const group of liveGroups) signalGroup(group, 'SIGKILL');
});

/**
 * @param {string} binary
 * @param {string[]} args
 * @param {import('node:child_process').SpawnOptions} options
 */
export function spawnTool(binary, args, options) {
  // The guard leads the group and holds the host's lifeline (descriptor 3).
  const child = spawn(process.execPath, [GUARD, binary, ...args], {
    ...options,
    stdio: ['pipe', 'pipe', 'pipe', 'pipe'],
    detached: true,
  });
  // The lifeline only has to stay open; it must not keep the host running.
  /** @type {import('node:net').Socket} */ (child.stdio[3])?.unref();
  const group = child.pid;
  if (group) {
    liveGroups.add(group);
    child.once('exit', () => liveGroups.delete(group));
  }
  return child;
}

/**
 * On abort: TERM to the tool's whole group, KILL a little later to whatever
 * still lingers there, even when the tool itself has gone by then. The
 * returned function stops listening once the run is over.
 * @param {import('node:child_process').ChildProcess} child
 * @param {AbortSignal} signal
 */
export function stopGroupOnAbort(child, signal) {
  const group = child.pid;
  const onAbort = () => {
    if (!group) return;
    signalGroup(group, 'SIGTERM');
    setTimeout(() => signalGroup(group, 'SIGKILL'), KILL_GRACE_MS).unref();
  };
  signal.addEventListener('abort', onAbort, { once: true });
  return () => signal.removeEventListener('abort', onAbort);
}
