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

const aggregates = [
  ['count() alone', () => db.from('wire_reviews').select('count()'), [{ count: 4 }]],
  ['the count of an embed, in its older form', () => db.from('wire_books').select('id,wire_reviews(count)').in('id', [1, 2]).order('id'),
    [{ id: 1, wire_reviews: [{ count: 2 }] }, { id: 2, wire_reviews: [{ count: 0 }] }]],
  ['sum, avg, max and min grouped by the other column',
    () => db.from('wire_reviews').select('book_id,stars.sum(),stars.max(),best:stars.min()').order('book_id'),
    [{ book_id: 1, sum: 8, max: 5, best: 3 }, { book_id: 3, sum: 4, max: 4, best: 4 }, { book_id: 4, sum: 5, max: 5, best: 5 }]],
  ['a cast of the input and of the result', () => db.from('wire_books').select('price::int.sum()::text'), [{ sum: '48' }]],
  ['an aggregate inside an embed', () => db.from('wire_books').select('id,wire_reviews(stars.avg())').eq('id', 1),
    [{ id: 1, wire_reviews: [{ avg: 4 }] }]],
  ['grouped by a spread embed column',
    async () => {
      const answer = await db.from('wire_books').select('price.sum(),...wire_authors!author_id(country)');
      return { ...answer, data: answer.data?.sort((a, b) => a.country.localeCompare(b.country)) };
    },
    [{ sum: 9.5, country: 'AR' }, { sum: 37.5, country: 'IT' }]],
];
for (const [name, run, expected] of aggregates) {
  test(`REST aggregates: ${name}`, async () => {
    const { data, error } = await run();
    assert.equal(error, null, JSON.stringify(error));
    assert.deepEqual(data, expected);
  });
}

const relations = [
  ['many-to-many through a junction', () => db.from('wire_shelves').select('name,wire_books(id)').order('id'),
    [{ name: 'favourites', wire_books: [{ id: 1 }, { id: 3 }] }, { name: 'to read', wire_books: [{ id: 4 }] }]],
  ['a view embeds the table its rows come from', () => db.from('wire_book_titles').select('title,wire_authors(name)').eq('id', 4),
    [{ title: 'Ficciones', wire_authors: { name: 'Borges' } }]],
  ['a table embeds a view over its children', () => db.from('wire_authors').select('name,wire_book_titles(id)').eq('id', 3),
    [{ name: 'Borges', wire_book_titles: [{ id: 4 }, { id: 5 }] }]],
  ['a computed field, selected and filtered on', () => db.from('wire_books').select('id,wire_label').eq('wire_label', 'Ficciones (4)'),
    [{ id: 4, wire_label: 'Ficciones (4)' }]],
  ['a computed relationship of one row', () => db.from('wire_books').select('id,wire_best_review(stars,body)').eq('id', 1),
    [{ id: 1, wire_best_review: { stars: 5, body: 'great' } }]],
];
for (const [name, run, expected] of relations) {
  test(`REST relationships: ${name}`, async () => {
    const { data, error } = await run();
    assert.equal(error, null, JSON.stringify(error));
    assert.deepEqual(data, expected);
  });
}

test('REST counts: planned and estimated, and on functions', async () => {
  const planned = await db.from('wire_books').select('id', { count: 'planned' }).limit(1);
  assert.equal(planned.error, null);
  assert.ok(Number.isInteger(planned.count) && planned.count >= 1, `planned ${planned.count}`);
  const estimated = await db.from('wire_books').select('id', { count: 'estimated' }).limit(1);
  assert.equal(estimated.count, 5, 'a small table is counted exactly');
  const scalar = await db.rpc('wire_add_numbers', { a: 1 }, { count: 'exact' });
  assert.deepEqual([scalar.data, scalar.count], [11, 1]);
  const rows = await db.rpc('wire_books_by', { author: 1 }, { count: 'exact' });
  assert.equal(rows.count, 2);
});

test('REST max-affected: a function answering more rows than allowed is refused', async () => {
  const refused = await rest('rpc/wire_books_by', {
    method: 'POST', headers: { Prefer: 'handling=strict, max-affected=1' }, body: { author: 1 },
  });
  assert.equal(refused.status, 400);
  assert.equal(refused.json().code, 'PGRST124');
  const allowed = await rest('rpc/wire_books_by', {
    method: 'POST', headers: { Prefer: 'handling=strict, max-affected=2' }, body: { author: 1 },
  });
  assert.equal(allowed.status, 200);
});

test('REST errors: the records the hosted service writes', async () => {
  const ambiguous = await db.from('wire_books').select('id,wire_authors(name)');
  assert.equal(ambiguous.error.code, 'PGRST201');
  assert.deepEqual(ambiguous.error.details.map((d) => [d.cardinality, d.embedding]), [
    ['many-to-one', 'wire_books with wire_authors'], ['many-to-one', 'wire_books with wire_authors'],
  ]);
  assert.match(ambiguous.error.details[0].relationship, /^wire_books_(author|editor)_id_fkey using wire_books\((author|editor)_id\) and wire_authors\(id\)$/);
  assert.match(ambiguous.error.hint, /^Try changing 'wire_authors' to one of the following: 'wire_authors!wire_books_\w+_fkey', 'wire_authors!wire_books_\w+_fkey'\. Find the desired relationship in the 'details' key\.$/);

  const single = await db.from('wire_authors').select('name').single();
  assert.deepEqual([single.error.message, single.error.details], ['Cannot coerce the result to a single JSON object', 'The result contains 4 rows']);

  const missing = await db.from('wire_book').select();
  assert.equal(missing.error.code, 'PGRST205');
  assert.equal(missing.error.hint, "Perhaps you meant the table 'public.wire_books'");
  const far = await db.from('zzzzzzzz').select();
  assert.equal(far.error.hint, null);
});

