// Two instances of the server on one database, as a team runs them behind a
// load balancer: a session made on one works on the other, a row change made
// through either reaches subscribers of both, and a work lease claimed
// through both at once is held by one caller only.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import { admin, anonKey, signedInClient, url } from './helpers.js';
import { collector, subscribe, uniqueChannel } from './realtime-helpers.js';
import { startServer } from './server-process.js';

const opened = [];
let second;
after(async () => {
  for (const supabase of opened.splice(0)) {
    supabase.realtime.disconnect();
    await supabase.removeAllChannels();
  }
  second?.process.kill();
});

// A client of `base` carrying `session` (made by the other server).
async function clientWithSession(base, session) {
  const supabase = createClient(base, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: ws },
  });
  opened.push(supabase);
  const { error } = await supabase.auth.setSession({ access_token: session.access_token, refresh_token: session.refresh_token });
  if (error) throw error;
  supabase.realtime.setAuth(session.access_token);
  return supabase;
}

test('two servers on one database: one session, shared row changes, a lease held once', async () => {
  second = await startServer();
  const signedIn = await signedInClient('team-servers');
  const owner = signedIn.session.user.id;
  const onFirst = await clientWithSession(url, signedIn.session);
  const onSecond = await clientWithSession(second.url, signedIn.session);

  // the session made on the first server is good on the second
  const { data: user, error } = await onSecond.auth.getUser();
  assert.equal(error, null);
  assert.equal(user.user.id, owner);

  // a change written through either server reaches subscribers of both
  const heard = { first: collector(), second: collector() };
  for (const [name, supabase] of [['first', onFirst], ['second', onSecond]]) {
    await subscribe(supabase.channel(uniqueChannel('team'))
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'wire_feed', filter: `owner_id=eq.${owner}` },
        (message) => heard[name].push(message.new.body)));
  }
  const service = admin();
  const serviceOnSecond = createClient(second.url, process.env.PLINTHWICK_SERVICE_KEY, {
    auth: { persistSession: false }, realtime: { transport: ws },
  });
  assert.equal((await service.from('wire_feed').insert({ owner_id: owner, body: 'through the first' })).error, null);
  assert.equal((await serviceOnSecond.from('wire_feed').insert({ owner_id: owner, body: 'through the second' })).error, null);
  for (const name of ['first', 'second']) {
    assert.deepEqual([...(await heard[name].until(2))].sort(), ['through the first', 'through the second'], name);
  }

  // the execution lease of one task, claimed through both servers at once, round after round
  const account = await onFirst.rpc('create_account', { p_name: 'Two servers' });
  assert.equal(account.error, null);
  const project = await onFirst.rpc('create_project', {
    project_name: 'Leases', project_description: null, p_expected_account_id: account.data.id, p_git_enabled: false,
  });
  assert.equal(project.error, null);
  const task = await onFirst.rpc('create_task_atomic', {
    p_account_id: account.data.id, p_project_id: project.data, p_task_id: null, p_task_data: { name: 'Once' },
  });
  assert.equal(task.error, null);
  const taskId = task.data.id;
  for (let round = 0; round < 10; round += 1) {
    const claims = await Promise.all([onFirst, onSecond, onFirst, onSecond].map(
      (supabase) => supabase.rpc('office_claim_manual_task_execution', { p_task_id: taskId })));
    const holders = claims.filter(({ error: refused }) => !refused);
    assert.equal(holders.length, 1, `round ${round}: ${JSON.stringify(claims.map(({ error: e }) => e?.code ?? 'held'))}`);
    for (const { error: refused } of claims.filter(({ error: e }) => e)) assert.equal(refused.code, 'AG008');
    const finished = await onSecond.rpc('office_finish_task_execution', {
      p_task_id: taskId, p_token: holders[0].data, p_success: true, p_error: null, p_before_dispatch: true,
    });
    assert.equal(finished.data, true);
  }
});
