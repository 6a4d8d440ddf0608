import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import { signedInClient, anonKey, uniqueEmail, admin } from './helpers.js';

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

const workDir = mkdtempSync(join(tmpdir(), 'plinthwick-second-'));
let second;
after(() => {
  second?.kill();
  rmSync(workDir, { recursive: true, force: true });
});

async function startSecondServer() {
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
