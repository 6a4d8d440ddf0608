import { findOnPath, runBriefly } from '../providers/cli.mjs';

// Whether this computer can sandbox agent runs. The local kind is the
// command-line sandbox the coding tools use on Linux (bubblewrap), counted
// only when it really starts a sandbox here; the remote kind is "container"
// only when a Docker daemon answers, since teammates' runs are accepted only
// inside a container. Each probe has a short time-out, and calls that arrive
// while one is running share it.

const PROBE_TIMEOUT_MS = 3000;

/**
 * @typedef {{ kind: string, tool: string | null, reason: string | null }} SandboxState
 * @typedef {SandboxState & { remote: SandboxState }} IsolationStatus
 */

/** @returns {Promise<SandboxState>} */
async function localSandbox(/** @type {NodeJS.ProcessEnv} */ env, /** @type {number} */ timeoutMs) {
  const bwrap = findOnPath('bwrap', env.PATH);
  if (!bwrap) {
    return {
      kind: 'none',
      tool: null,
      reason: 'Sandbox da riga di comando non installato (bubblewrap, comando bwrap).',
    };
  }
  const probe = await runBriefly(bwrap, ['--ro-bind', '/', '/', '--dev', '/dev', '--unshare-all', 'true'], timeoutMs);
  if (!probe.ok)
    return { kind: 'none', tool: bwrap, reason: `bubblewrap non riesce ad avviare un sandbox: ${probe.text}` };
  return { kind: 'bubblewrap', tool: bwrap, reason: null };
}

/** @returns {Promise<SandboxState>} */
async function containerRuntime(/** @type {NodeJS.ProcessEnv} */ env, /** @type {number} */ timeoutMs) {
  const docker = findOnPath('docker', env.PATH);
  if (!docker) return { kind: 'none', tool: null, reason: 'Docker non è installato.' };
  const probe = await runBriefly(docker, ['info', '--format', '{{.ServerVersion}}'], timeoutMs);
  if (!probe.ok || !probe.text) {
    // without a text of its own the daemon gave no answer in time
    const why = probe.ok || probe.text.startsWith('Command failed') ? 'nessuna risposta' : probe.text;
    return { kind: 'none', tool: docker, reason: `Docker non risponde: ${why}` };
  }
  return { kind: 'container', tool: docker, reason: null };
}

/**
 * The isolationStatus method.
 * @param {NodeJS.ProcessEnv} [env]
 * @param {{ probeTimeoutMs?: number }} [options]
 */
export function createIsolationStatus(env = process.env, { probeTimeoutMs = PROBE_TIMEOUT_MS } = {}) {
  /** @type {Promise<IsolationStatus> | null} */
  let running = null;
  return () => {
    running ??= Promise.all([localSandbox(env, probeTimeoutMs), containerRuntime(env, probeTimeoutMs)])
      .then(([local, remote]) => ({ ...local, remote }))
      .finally(() => {
        running = null;
      });
    return running;
  };
}
