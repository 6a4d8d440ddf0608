import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

async function freePort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Another server process against the suite's database, with the suite's
// settings except those in `settings` (key -> value). Resolves once it
// answers, with its URL, its process and its log so far.
export async function startServer(settings = {}) {
  const workDir = mkdtempSync(join(tmpdir(), 'plinthwick-second-'));
  const port = await freePort();
  const own = { ...settings, listen_port: port, public_url: `http://127.0.0.1:${port}` };
  const config = readFileSync(join(process.env.PLINTHWICK_BACKEND_DIR, 'server.conf'), 'utf8')
    .split('\n')
    .filter((line) => line && !Object.keys(own).includes(line.split('=')[0]))
    .concat(Object.entries(own).map(([key, value]) => `${key}=${value}`))
    .join('\n');
  const configPath = join(workDir, 'server.conf');
  writeFileSync(configPath, config, { mode: 0o600 });
  const child = spawn(process.env.PLINTHWICK_BACKEND_BIN, ['--config', configPath], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => { log += chunk; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => {
    rmSync(workDir, { recursive: true, force: true });
    resolve({ code, signal });
  }));
  const url = `http://127.0.0.1:${port}`;
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      if ((await fetch(`${url}/health`)).ok) return { url, port, process: child, exited, log: () => log };
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  child.kill('SIGKILL');
  throw new Error(`the second server did not start: ${log}`);
}

const backendScript = new URL('../../../scripts/backend', import.meta.url).pathname;
// Runs SQL as the database's owner.
export const runSql = (sql) => execFileSync(backendScript, ['psql', '-v', 'ON_ERROR_STOP=1', '-q', '-c', sql]);
// How many replication slots realtime servers hold now.
export const realtimeSlots = () =>
  Number(execFileSync(backendScript, ['psql', '-At', '-c', "select count(*) from pg_replication_slots where slot_name like 'plinthwick_realtime_%'"]).toString().trim());
