import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import { execFileSync } from 'node:child_process';
import { signedInClient, anonKey, uniqueEmail, admin, client } from './helpers.js';
import { subscribe, collector, uniqueChannel, sleep } from './realtime-helpers.js';

// A second server process against the same database, with a low sign-in
// rate limit of its own.
async function freePort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const backendScript = new URL('../../../scripts/backend', import.meta.url).pathname;
const realtimeSlots = () =>
  Number(execFileSync(backendScript, ['psql', '-At', '-c', "select count(*) from pg_replication_slots where slot_name like 'plinthwick_realtime_%'"]).toString().trim());

const workDir = mkdtempSync(join(tmpdir(), 'plinthwick-second-'));
let second;
after(() => {
  second?.kill();
  rmSync(workDir, { recursive: true, force: true });
});

const secondProcess = () => second;

async function startSecondServer() {
  second?.kill();
  const port = await freePort();
  const config = readFileSync(join(process.env.PLINTHWICK_BACKEND_DIR, 'server.conf'), 'utf8')
    .split('\n')
    .filter((line) => !/^(listen_port|public_url|token_rate_limit_per_5min)=/.test(line))
    .concat([`listen_port=${port}`, `public_url=http://127.0.0.1:${port}`, 'token_rate_limit_per_5min=3'])
    .join('\n');
  const configPath = join(workDir, 'server.conf');
  writeFileSync(configPath, config, { mode: 0o600 });
  second = spawn(process.env.PLINTHWICK_BACKEND_BIN, ['--config', configPath], { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}`;
  for (let attempt = 0; attempt < 100; attempt += 1) {
    try {
      if ((await fetch(`${url}/health`)).ok) return url;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  throw new Error('the second server did not start');
}

test('two servers share one database: tokens work on both, rate limits are shared', async () => {
  const secondUrl = await startSecondServer();
  const other = (key = anonKey) => createClient(secondUrl, key, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: ws },
  });

  const { session } = await signedInClient('scaleout');
  const { data, error } = await other().auth.getUser(session.access_token);
  assert.equal(error, null);
  assert.equal(data.user.id, session.user.id);
  const signedIn = createClient(secondUrl, anonKey, {
    global: { headers: { Authorization: `Bearer ${session.access_token}` } },
    realtime: { transport: ws },
  });
  const written = await signedIn.from('wire_notes').insert({ body: 'via the second server' }).select('owner_id').single();
  assert.equal(written.data.owner_id, session.user.id);

  const email = uniqueEmail('limited');
  await admin().auth.admin.createUser({ email, password: 'long-enough-pass', email_confirm: true });
  const results = [];
  for (let i = 0; i < 5; i += 1) results.push(await other().auth.signInWithPassword({ email, password: 'wrong' }));
  const last = results.at(-1).error;
  assert.equal(last.status, 429);
  assert.equal(last.code, 'over_request_rate_limit');
});

test('each server decodes row changes with a slot of its own, dropped when it stops', async () => {
  const { session } = await signedInClient('scaleout-rt');
  const secondUrl = await startSecondServer();
  const onSecond = createClient(secondUrl, anonKey, { auth: { persistSession: false }, realtime: { transport: ws } });
  await onSecond.realtime.setAuth(session.access_token);
  const onFirst = client();
  await onFirst.realtime.setAuth(session.access_token);
  const filter = { event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `owner_id=eq.${session.user.id}` };
  const viaFirst = collector();
  const viaSecond = collector();
  await subscribe(onFirst.channel(uniqueChannel('feed')).on('postgres_changes', filter, viaFirst.push));
  await subscribe(onSecond.channel(uniqueChannel('feed')).on('postgres_changes', filter, viaSecond.push));
  assert.equal(realtimeSlots(), 2);
  await admin().from('wire_feed').insert({ owner_id: session.user.id, body: 'seen by both servers' });
  assert.equal((await viaFirst.until(1))[0].new.body, 'seen by both servers');
  assert.equal((await viaSecond.until(1))[0].new.body, 'seen by both servers');
  await sleep(200);
  assert.equal(viaFirst.items.length + viaSecond.items.length, 2, 'each subscriber gets the change once');
  await onFirst.removeAllChannels();
  await onSecond.removeAllChannels();
  const stopped = new Promise((resolve) => secondProcess().once('exit', resolve));
  secondProcess().kill();
  await stopped;
  for (let waited = 0; realtimeSlots() !== 1 && waited < 5000; waited += 100) await sleep(100);
  assert.equal(realtimeSlots(), 1, 'the stopped server left no slot behind');
});
