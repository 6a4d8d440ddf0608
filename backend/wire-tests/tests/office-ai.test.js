import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { signedInClient } from './helpers.js';
import { startServer } from './server-process.js';
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';

// A signed-in owner of a new account with one project and two tasks.
async function projectWithTasks(tag) {
  const signedIn = await signedInClient(tag);
  const { data: account, error } = await signedIn.supabase.rpc('create_account', { p_name: `${tag} team` });
  if (error) throw error;
  const { data: project, error: projectError } = await signedIn.supabase.rpc('create_project', {
    project_name: `${tag} project`, project_description: null, p_expected_account_id: account.id,
  });
  if (projectError) throw projectError;
  const task = async (name, description) => {
    const created = await signedIn.supabase.rpc('create_task_atomic', {
      p_account_id: account.id, p_project_id: project, p_task_id: null,
      p_task_data: { name, description, status: 'backlog' },
    });
    if (created.error) throw created.error;
    return created.data.id ?? created.data;
  };
  const invoice = await task('Fattura elettronica', 'Esportare le fatture in XML');
  const logo = await task('Nuovo logo', 'Il logo del sito, in SVG');
  return { ...signedIn, account: account.id, project, invoice, logo };
}

// The caller's session against another server process of the suite.
function clientOf(server, session) {
  return createClient(server.url, process.env.PLINTHWICK_PUBLISHABLE_KEY, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: ws },
    global: { headers: { Authorization: `Bearer ${session.access_token}` } },
  });
}

async function officeAi(supabase, body) {
  const { data, error } = await supabase.functions.invoke('office-ai', { body });
  if (!error) return { status: 200, body: data };
  return { status: error.context.status, body: await error.context.json() };
}

const search = (owner, query) => ({
  action: 'tool', name: 'search_sources', query, accountId: owner.account, projectId: owner.project,
});

test('without a provider office-ai answers that it is not configured', async () => {
  const owner = await projectWithTasks('ai-none');
  const answer = await officeAi(owner.supabase, search(owner, 'fattura'));
  assert.equal(answer.status, 503);
  assert.equal(answer.body.code, 'office_ai_not_configured');
  assert.match(answer.body.error, /office_ai_provider/);
});

test('the deterministic provider ranks the caller\'s own sources', async (t) => {
  const server = await startServer({ office_ai_provider: 'deterministic' });
  t.after(() => server.process.kill('SIGTERM'));
  const owner = await projectWithTasks('ai-det');
  const stranger = await signedInClient('ai-stranger');
  const supabase = clientOf(server, owner.session);

  const found = await officeAi(supabase, search(owner, 'Fattura\nesportare in XML'));
  assert.equal(found.status, 200, JSON.stringify(found.body));
  assert.deepEqual(found.body.sources.map((source) => source.id), [`task:${owner.invoice}`]);
  const [source] = found.body.sources;
  assert.equal(source.kind, 'task');
  assert.equal(source.title, 'Fattura elettronica');
  assert.equal(source.href, `/projects/${owner.project}?task=${owner.invoice}`);
  assert.match(source.content_hash, /^[0-9a-f]{32}$/);
  assert.equal(typeof found.body._timing.searchMs, 'number');

  const wildcard = await officeAi(supabase, search(owner, '%%% ___'));
  assert.deepEqual(wildcard.body.sources, [], 'LIKE wildcards in the query are plain text');
  const foreign = await officeAi(clientOf(server, stranger.session), search(owner, 'fattura logo'));
  assert.deepEqual(foreign.body.sources, [], 'someone outside the account finds nothing of it');

  const cases = [
    [{ action: 'tick', accountId: 'not-an-id' }, 400, 'AG030', /accountId/],
    [{ action: 'nope' }, 400, 'office_ai_unknown_action', /nope/],
    [{ action: 'tool', name: 'rm_rf' }, 400, 'office_ai_unknown_tool', /rm_rf/],
    [{ ...search(owner, 'x'), accountId: 'not-an-id' }, 400, 'office_ai_bad_request', /accountId/],
  ];
  for (const [body, status, code, message] of cases) {
    const answer = await officeAi(supabase, body);
    assert.equal(answer.status, status, JSON.stringify(body));
    assert.equal(answer.body.code, code);
    assert.match(answer.body.error, message);
  }
});

// A stand-in for an OpenAI-compatible server on loopback, answering with `reply`.
async function modelServer(reply) {
  const seen = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      seen.push({ path: request.url, authorization: request.headers.authorization, body: JSON.parse(body) });
      const [status, answer] = reply(seen.at(-1));
      response.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(answer));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/v1/`, seen, close: () => server.close() };
}

test('an OpenAI-compatible provider orders the sources; its key is sent and never shown', async (t) => {
  const owner = await projectWithTasks('ai-chat');
  const key = 'sk-test-secret-4242';
  let answer = [200, {}];
  const model = await modelServer(() => answer);
  t.after(model.close);
  const server = await startServer({
    office_ai_provider: 'openai-compatible', office_ai_endpoint: model.url, office_ai_model: 'ranker-1',
    office_ai_api_key: key,
  });
  t.after(() => server.process.kill('SIGTERM'));
  const supabase = clientOf(server, owner.session);

  const ids = [`task:${owner.logo}`, 'task:made-up', `task:${owner.invoice}`];
  answer = [200, { choices: [{ message: { content: '```json\n' + JSON.stringify({ ids }) + '\n```' } }] }];
  const ranked = await officeAi(supabase, search(owner, 'logo fattura'));
  assert.equal(ranked.status, 200, JSON.stringify(ranked.body));
  assert.deepEqual(ranked.body.sources.map((source) => source.id), [`task:${owner.logo}`, `task:${owner.invoice}`],
    'the model\'s order, without ids it made up');
  const [request] = model.seen;
  assert.equal(request.path, '/v1/chat/completions');
  assert.equal(request.authorization, `Bearer ${key}`);
  assert.equal(request.body.model, 'ranker-1');
  assert.equal(JSON.parse(request.body.messages[1].content).sources.length, 2);

  answer = [401, { error: { message: `Incorrect API key provided: ${key}` } }];
  const refused = await officeAi(supabase, search(owner, 'logo'));
  assert.equal(refused.status, 502);
  assert.equal(refused.body.code, 'office_ai_provider_failed');
  assert.match(refused.body.error, /HTTP 401/);
  answer = [200, { choices: [{ message: { content: 'I think the logo one.' } }] }];
  const unreadable = await officeAi(supabase, search(owner, 'logo'));
  assert.equal(unreadable.status, 502);
  assert.match(unreadable.body.error, /did not answer/);
  assert.ok(!JSON.stringify([refused.body, unreadable.body]).includes(key), 'the key is not in the answers');
  assert.ok(!server.log().includes(key), 'the key is not in the log');
});

// The persona's office jobs need no model on the server: the default
// server (no provider) runs them.
test('a question goes through its job: enqueued, claimed under a lease, answered with its citations', async () => {
  const owner = await projectWithTasks('ai-job');
  const stranger = await signedInClient('ai-job-stranger');
  const { supabase, account } = owner;
  const id = crypto.randomUUID();
  const enqueued = await officeAi(supabase, {
    action: 'enqueue', id, accountId: account, projectId: owner.project, taskId: null,
    question: '  A che punto è la fattura?  ', since: null, timezone: 'Europe/Rome',
  });
  assert.equal(enqueued.status, 200, JSON.stringify(enqueued.body));
  assert.equal(enqueued.body.userMessage.id, id);
  assert.equal(enqueued.body.userMessage.content, 'A che punto è la fattura?');
  const { jobId } = enqueued.body;

  const foreign = await officeAi(stranger.supabase, { action: 'claim', accountId: account, jobId });
  assert.equal(foreign.status, 403, 'someone outside the account claims nothing');
  const [claimed, again] = await Promise.all([
    officeAi(supabase, { action: 'claim', accountId: account, jobId }),
    officeAi(supabase, { action: 'tick', accountId: account }),
  ]);
  const jobs = [...claimed.body.jobs, ...again.body.jobs];
  assert.equal(jobs.length, 1, 'two claims at once hand the job out once');
  const [job] = jobs;
  assert.equal(job.kind, 'answer');
  assert.equal(job.payload.question, 'A che punto è la fattura?');
  const lease = { accountId: account, jobId, leaseToken: job.lease_token };

  const context = await officeAi(supabase, { action: 'context', ...lease, projectId: owner.project });
  assert.equal(context.status, 200, JSON.stringify(context.body));
  const taskIds = context.body.knowledge.tasks.map((task) => task.sourceId).sort();
  assert.deepEqual(taskIds, [`task:${owner.invoice}`, `task:${owner.logo}`].sort());
  assert.match(context.body.sourceHashes[`task:${owner.invoice}`], /^[0-9a-f]{32}$/);
  assert.match(context.body.instructions, /JSON/);
  const stale = await officeAi(supabase, { action: 'context', ...lease, leaseToken: crypto.randomUUID() });
  assert.equal(stale.status, 400);
  assert.equal(stale.body.error, 'Il lavoro non è più attivo.');
  assert.deepEqual((await officeAi(supabase, { action: 'heartbeat', ...lease })).body.active, true);

  const badAnswers = ['non json', JSON.stringify({ answer: '' }), JSON.stringify({ answer: 'ok', actions: [1] })];
  for (const answer of badAnswers) {
    const refused = await officeAi(supabase, { action: 'complete', ...lease, answer, sourceHashes: {} });
    assert.equal(refused.status, 400, answer);
    assert.equal(refused.body.code, 'AG035');
  }
  const proposal = {
    type: 'create_task', key: 'xml', dependsOnKeys: [], dependsOnTaskIds: [], checklist: ['Esporta un file XML'],
    testerAgentId: null, projectId: owner.project, taskId: null, title: 'Esportazione XML', description: 'Le fatture in XML',
    assigneeIds: [], agentIds: [], startDate: '2026-12-01', endDate: '2026-12-04', reason: 'Serve al cliente',
  };
  const answer = JSON.stringify({
    answer: `Manca l'esportazione [fonte: task:${owner.invoice}]`,
    sourceIds: [`task:${owner.invoice}`, `task:${crypto.randomUUID()}`], memories: [], actions: [proposal],
  });
  const completed = await officeAi(supabase, { action: 'complete', ...lease, answer, sourceHashes: {} });
  assert.equal(completed.status, 200, JSON.stringify(completed.body));
  assert.equal((await officeAi(supabase, { action: 'heartbeat', ...lease })).body.active, false, 'a settled job holds no lease');

  const { data: settled } = await supabase.from('office_brain_jobs').select('status, message_id').eq('id', jobId).single();
  assert.deepEqual(settled, { status: 'completed', message_id: completed.body.messageId });
  const { data: message } = await supabase.from('office_brain_messages').select('role, content, citations, project_id')
    .eq('id', completed.body.messageId).single();
  assert.equal(message.role, 'assistant');
  assert.equal(message.project_id, owner.project);
  assert.deepEqual(message.citations, [{
    id: `task:${owner.invoice}`, title: 'Fattura elettronica', href: `/projects/${owner.project}?task=${owner.invoice}`,
  }], 'a source nobody can read is no citation');

  const applied = await supabase.rpc('office_brain_apply_task_proposal', { p_message_id: completed.body.messageId, p_action_index: 0 });
  assert.equal(applied.error, null);
  const { data: task } = await supabase.from('tasks').select('name, project_id, start_date, end_date, review_checklist')
    .eq('id', applied.data.taskId).single();
  assert.equal(task.name, 'Esportazione XML');
  assert.equal(task.project_id, owner.project);
  assert.deepEqual([task.start_date, task.end_date], ['2026-12-01', '2026-12-04']);
  assert.deepEqual(task.review_checklist.map((item) => item.text), ['Esporta un file XML']);
  const twice = await supabase.rpc('office_brain_apply_task_proposal', { p_message_id: completed.body.messageId, p_action_index: 0 });
  assert.deepEqual(twice.data, applied.data, 'a second apply answers the first one\'s result');
});

test('a failed or cancelled job ends its lease; an empty question is refused', async () => {
  const { supabase, account } = await projectWithTasks('ai-job-fail');
  const empty = await officeAi(supabase, { action: 'enqueue', accountId: account, question: '   ' });
  assert.equal(empty.status, 400);
  assert.equal(empty.body.code, 'AG032');

  const ask = async (question) => (await officeAi(supabase, { action: 'enqueue', accountId: account, question })).body.jobId;
  const failing = await ask('prima');
  const cancelled = await ask('seconda');
  const { body } = await officeAi(supabase, { action: 'tick', accountId: account });
  assert.deepEqual(body.jobs.map((job) => job.id), [failing, cancelled], 'oldest first');
  const lease = (jobId) => ({ accountId: account, jobId, leaseToken: body.jobs.find((job) => job.id === jobId).lease_token });

  const failed = await officeAi(supabase, { action: 'fail', ...lease(failing), error: 'x'.repeat(1500) });
  assert.equal(failed.status, 200, JSON.stringify(failed.body));
  const { data: row } = await supabase.from('office_brain_jobs').select('status, error').eq('id', failing).single();
  assert.equal(row.status, 'failed');
  assert.equal(row.error.length, 1000);

  await supabase.rpc('office_brain_cancel_answer', { p_id: cancelled });
  assert.equal((await officeAi(supabase, { action: 'heartbeat', ...lease(cancelled) })).body.active, false);
  assert.deepEqual((await officeAi(supabase, { action: 'tick', accountId: account })).body.jobs, [], 'nothing is due');
});
