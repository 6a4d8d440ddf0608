import { test } from 'node:test';
import assert from 'node:assert/strict';
import { client, admin, url, serviceKey } from './helpers.js';

// The request features beyond plain reads and writes, each as the hosted
// REST service documents it: status, headers and body.

const db = client();

// A request by hand, for what the query builder has no call for.
async function rest(path, { method = 'GET', headers = {}, body } = {}) {
  const response = await fetch(`${url}/rest/v1/${path}`, {
    method,
    headers: {
      apikey: serviceKey,
      Authorization: `Bearer ${serviceKey}`,
      ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      ...headers,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, headers: response.headers, text, json: () => JSON.parse(text) };
}

test('REST transactions: tx=rollback answers the write and keeps nothing', async () => {
  await admin().from('wire_items').delete().eq('sku', 'tx-1');
  const answer = await rest('wire_items', {
    method: 'POST',
    headers: { Prefer: 'return=representation, tx=rollback' },
    body: { sku: 'tx-1', qty: 3 },
  });
  assert.equal(answer.status, 201);
  assert.deepEqual(answer.json(), [{ sku: 'tx-1', qty: 3, label: null }]);
  assert.equal(answer.headers.get('preference-applied'), 'tx=rollback');
  const { data } = await admin().from('wire_items').select('sku').eq('sku', 'tx-1');
  assert.deepEqual(data, []);
});

test('REST writes: an update answers the rows it changed, even when it changed the filtered column', async () => {
  const items = admin().from('wire_items');
  await items.upsert([{ sku: 'pf-1', label: 'before' }]);
  const { data, error } = await items.update({ label: 'after' }).eq('label', 'before').like('sku', 'pf-%').select('sku,label');
  assert.equal(error, null);
  assert.deepEqual(data, [{ sku: 'pf-1', label: 'after' }]);
});

test('REST upsert: 201 when a row is new, 200 when every row already existed', async () => {
  const items = admin().from('wire_items');
  await items.delete().like('sku', 'us-%');
  const created = await items.upsert([{ sku: 'us-1', qty: 1 }]).select();
  assert.equal(created.status, 201);
  const updated = await items.upsert([{ sku: 'us-1', qty: 2 }]).select();
  assert.equal(updated.status, 200);
  assert.deepEqual(updated.data, [{ sku: 'us-1', qty: 2, label: null }]);
  const mixed = await items.upsert([{ sku: 'us-1', qty: 3 }, { sku: 'us-2', qty: 1 }]);
  assert.equal(mixed.status, 201);
});

const embeds = [
  ['a self reference named by the table gives the rows below',
    () => db.from('wire_staff').select('name,wire_staff!boss_id(name)').eq('id', 1),
    [{ name: 'Ada', wire_staff: [{ name: 'Bea' }, { name: 'Cy' }] }]],
  ['a self reference named by its column gives the row above',
    () => db.from('wire_staff').select('name,boss:boss_id(name)').eq('id', 4),
    [{ name: 'Dan', boss: { name: 'Bea' } }]],
  ['an empty inner embed filters without a key of its own',
    () => db.from('wire_books').select('id,wire_reviews!inner()').order('id'),
    [{ id: 1 }, { id: 3 }, { id: 4 }]],
  ['one table embedded twice under two aliases',
    () => db.from('wire_books').select('id,a:wire_reviews(stars),b:wire_reviews(body)').eq('id', 3),
    [{ id: 3, a: [{ stars: 4 }], b: [{ body: 'dense' }] }]],
  ['one to-one table embedded twice, by two keys',
    () => db.from('wire_books').select('id,writer:wire_authors!author_id(name),editor:wire_authors!editor_id(name)').eq('id', 3),
    [{ id: 3, writer: { name: 'Eco' }, editor: { name: 'Calvino' } }]],
  ['one table spread twice under two aliases',
    () => db.from('wire_books').select('id,...wire_authors!author_id(writer:name),...wire_authors!editor_id(editor:name)').eq('id', 3),
    [{ id: 3, writer: 'Eco', editor: 'Calvino' }]],
];
for (const [name, run, expected] of embeds) {
  test(`REST embeds: ${name}`, async () => {
    const { data, error } = await run();
    assert.equal(error, null, JSON.stringify(error));
    assert.deepEqual(data, expected);
  });
}

test('REST media types: CSV, stripped nulls, the execution plan, and a type not offered', async () => {
  const csv = await db.from('wire_books').select('id,title,price').in('id', [1, 4]).order('id').csv();
  assert.equal(csv.error, null);
  assert.equal(csv.data, 'id,title,price\n1,"Il barone rampante",12.5\n4,Ficciones,');

  const stripped = await rest('wire_books?select=id,price&id=eq.4', { headers: { Accept: 'application/vnd.pgrst.array+json;nulls=stripped' } });
  assert.deepEqual(stripped.json(), [{ id: 4 }]);

  const plan = await db.from('wire_books').select('id').eq('id', 1).explain();
  assert.equal(plan.error, null);
  assert.match(plan.data, /Scan/);
  const jsonPlan = await db.from('wire_books').select('id').explain({ format: 'json' });
  assert.ok(Array.isArray(jsonPlan.data) && jsonPlan.data[0].Plan, JSON.stringify(jsonPlan.data));

  const refused = await rest('wire_books', { headers: { Accept: 'text/html' } });
  assert.equal(refused.status, 406);
  assert.equal(refused.json().code, 'PGRST107');
  const preferred = await rest('wire_books?select=id&id=eq.1', { headers: { Accept: 'text/html, application/json;q=0.5' } });
  assert.deepEqual(preferred.json(), [{ id: 1 }]);
});

test('REST profiles: the schemas the server serves, chosen per request', async () => {
  const other = await db.schema('wire_api').from('wire_things').select('name');
  assert.deepEqual([other.error, other.data], [null, [{ name: 'only in wire_api' }]]);
  const standard = await db.from('wire_things').select('name');
  assert.deepEqual(standard.data, [{ name: 'in public' }]);
  const refused = await db.schema('auth').from('users').select('id');
  assert.equal(refused.error.code, 'PGRST106');
});
