import { test } from 'node:test';
import assert from 'node:assert/strict';
import { client, admin } from './helpers.js';

const db = client();
const ids = (rows) => rows.map((row) => row.id);

// Each case: a builder call and what the client must end up with.
const reads = [
  ['select all columns', () => db.from('wire_authors').select().order('id'), { ids: [1, 2, 3, 4] }],
  ['rename and cast', () => db.from('wire_books').select('id,t:title,price::text').eq('id', 1),
    { data: [{ id: 1, t: 'Il barone rampante', price: '12.5' }] }],
  ['JSON paths', () => db.from('wire_books').select('id,meta->pages,code:meta->lang->>code').eq('id', 4),
    { data: [{ id: 4, pages: 200, code: 'es' }] }],
  ['eq', () => db.from('wire_books').select('id').eq('author_id', 1).order('id'), { ids: [1, 2] }],
  ['neq', () => db.from('wire_books').select('id').neq('author_id', 1).order('id'), { ids: [3, 4, 5] }],
  ['gt gte lt lte', () => db.from('wire_books').select('id').gt('price', 9.5).lte('price', 12.5).order('id'), { ids: [1, 2] }],
  ['like with %', () => db.from('wire_books').select('id').like('title', 'Il %').order('id'), { ids: [1, 3] }],
  ['ilike', () => db.from('wire_books').select('id').ilike('title', '%ALEPH%'), { ids: [5] }],
  ['is null', () => db.from('wire_books').select('id').is('price', null), { ids: [4] }],
  ['not is null', () => db.from('wire_books').select('id').not('tags', 'is', null).order('id'), { ids: [1, 2, 3, 4] }],
  ['in', () => db.from('wire_authors').select('id').in('name', ['Eco', 'Borges', 'Nobody, really']).order('id'), { ids: [2, 3] }],
  ['not in', () => db.from('wire_authors').select('id').not('id', 'in', '(1,2)').order('id'), { ids: [3, 4] }],
  ['contains array', () => db.from('wire_books').select('id').contains('tags', ['novel', 'classic']), { ids: [1] }],
  ['contained by', () => db.from('wire_books').select('id').containedBy('tags', ['novel', 'mystery', 'x']).order('id'), { ids: [2, 3] }],
  ['overlaps', () => db.from('wire_books').select('id').overlaps('tags', ['stories', 'mystery']).order('id'), { ids: [3, 4] }],
  ['contains JSON', () => db.from('wire_books').select('id').contains('meta', { lang: { code: 'es' } }), { ids: [4] }],
  ['match', () => db.from('wire_books').select('id').match({ author_id: 3, title: 'El Aleph' }), { ids: [5] }],
  ['filter on a JSON path', () => db.from('wire_books').select('id').eq('meta->lang->>code', 'it').order('id'), { ids: [1, 2, 3] }],
  ['or tree with nested and', () => db.from('wire_books').select('id').or('id.eq.5,and(author_id.eq.1,price.gt.11)').order('id'), { ids: [1, 5] }],
  ['not applied to a value with commas', () => db.from('wire_authors').select('id').not('name', 'eq', 'a,b').order('id'), { ids: [1, 2, 3, 4] }],
  ['likeAnyOf', () => db.from('wire_books').select('id').likeAnyOf('title', ['El%', 'Fic%']).order('id'), { ids: [4, 5] }],
  ['regex match', () => db.from('wire_authors').select('id').filter('name', 'match', '^[BE]').order('id'), { ids: [2, 3] }],
  ['text search', () => db.from('wire_books').select('id').textSearch('title', "'rosa'", { config: 'simple' }), { ids: [3] }],
  ['order nulls first', () => db.from('wire_books').select('id').order('price', { ascending: true, nullsFirst: true }).limit(2), { ids: [4, 5] }],
  ['order desc nulls last', () => db.from('wire_books').select('id').order('price', { ascending: false, nullsFirst: false }), { ids: [3, 1, 2, 5, 4] }],
  ['limit and offset through range', () => db.from('wire_authors').select('id').order('id').range(1, 2), { ids: [2, 3] }],
  ['count exact with a range', () => db.from('wire_books').select('id', { count: 'exact' }).order('id').range(0, 1), { ids: [1, 2], count: 5, status: 206 }],
  ['count with head', () => db.from('wire_books').select('*', { count: 'exact', head: true }).eq('author_id', 3), { data: null, count: 2 }],
  // a count is of the parent rows: only an inner embed or a filter on the embed itself changes it
  ['count beside a to-many embed and a JSON path', () => db.from('wire_books').select('id,meta->pages,wire_reviews(stars)', { count: 'exact' }).order('id').range(0, 1),
    { ids: [1, 2], count: 5 }],
  ['count with an inner embed and its filter', () => db.from('wire_books').select('id,wire_reviews!inner(stars)', { count: 'exact' }).eq('wire_reviews.stars', 5).order('id'),
    { ids: [1, 4], count: 2 }],
  ['count with a filter on the embed itself', () => db.from('wire_books').select('id,wire_reviews(stars)', { count: 'exact' }).is('wire_reviews', null).order('id'),
    { ids: [2, 5], count: 2 }],
  ['count under an inner embed of a non-inner one', () => db.from('wire_authors')
    .select('id,wire_books!author_id(id,wire_reviews!inner(stars))', { count: 'exact' }).eq('wire_books.wire_reviews.stars', 4).order('id').limit(1),
  { data: [{ id: 1, wire_books: [] }], count: 4 }],
  ['count with a spread of a to-one embed', () => db.from('wire_books').select('id,...wire_authors!author_id(author:name)', { count: 'exact' }).eq('author_id', 3),
    { count: 2 }],
  ['to-one embed', () => db.from('wire_books').select('id,author:wire_authors!author_id(name)').eq('id', 3),
    { data: [{ id: 3, author: { name: 'Eco' } }] }],
  ['to-one embed by column name', () => db.from('wire_books').select('id,editor:editor_id(name)').eq('id', 1),
    { data: [{ id: 1, editor: { name: 'Eco' } }] }],
  ['to-many embed with its own filter, order and limit', () => db.from('wire_books')
    .select('id,wire_reviews(stars)').eq('id', 1).order('stars', { referencedTable: 'wire_reviews' }).limit(1, { referencedTable: 'wire_reviews' }),
  { data: [{ id: 1, wire_reviews: [{ stars: 3 }] }] }],
  ['embedded filter keeps the parent rows', () => db.from('wire_books').select('id,wire_reviews(stars)').eq('wire_reviews.stars', 5).in('id', [1, 2]).order('id'),
    { data: [{ id: 1, wire_reviews: [{ stars: 5 }] }, { id: 2, wire_reviews: [] }] }],
  ['inner embed filters the parents', () => db.from('wire_books').select('id,wire_reviews!inner(stars)').eq('wire_reviews.stars', 5).order('id'),
    { ids: [1, 4] }],
  ['nested embeds', () => db.from('wire_reviews').select('body,wire_books(title,wire_authors!author_id(name))').eq('body', 'dense'),
    { data: [{ body: 'dense', wire_books: { title: 'Il nome della rosa', wire_authors: { name: 'Eco' } } }] }],
  ['order by an ambiguous embed', () => db.from('wire_books').select('id').order('wire_authors(name)'),
    { errorCode: 'PGRST201', status: 300 }],
  ['order by a to-one embed column', () => db.from('wire_reviews').select('id,wire_books(title)').order('wire_books(title)', { ascending: false }).order('id'),
    { ids: [3, 1, 2, 4] }],
  ['or on an embedded resource', () => db.from('wire_authors').select('id,wire_books!author_id(id)').or('id.eq.1,id.eq.5', { referencedTable: 'wire_books' }).eq('id', 1),
    { data: [{ id: 1, wire_books: [{ id: 1 }] }] }],
  ['spread of a to-one embed', () => db.from('wire_books').select('id,...wire_authors!author_id(author:name,country)').eq('id', 4),
    { data: [{ id: 4, author: 'Borges', country: 'AR' }] }],
  ['spread of a to-many embed gives a list per field', () => db.from('wire_authors').select('id,...wire_books!author_id(title)').in('id', [1, 4]).order('id'),
    { data: [{ id: 1, title: ['Il barone rampante', 'Le città invisibili'] }, { id: 4, title: [] }] }],
  ['filter on an embed missing from select', () => db.from('wire_books').select('id').eq('wire_reviews.stars', 5), { errorCode: 'PGRST108' }],
  ['ambiguous embed', () => db.from('wire_books').select('id,wire_authors(name)'), { errorCode: 'PGRST201', status: 300 }],
  ['unknown relationship', () => db.from('wire_books').select('id,nothing(id)'), { errorCode: 'PGRST200', status: 400 }],
  ['unknown table', () => db.from('nothing').select(), { errorCode: 'PGRST205', status: 404 }],
  ['unknown column', () => db.from('wire_books').select('nope'), { errorCode: '42703', status: 400 }],
  ['single object', () => db.from('wire_authors').select('name').eq('id', 2).single(), { data: { name: 'Eco' } }],
  ['single with many rows', () => db.from('wire_authors').select('name').single(), { errorCode: 'PGRST116', status: 406 }],
  ['single with no rows', () => db.from('wire_authors').select('name').eq('id', 99).single(), { errorCode: 'PGRST116', status: 406 }],
  ['maybeSingle with no rows', () => db.from('wire_authors').select('name').eq('id', 99).maybeSingle(), { data: null }],
  ['rpc with a default argument', () => db.rpc('wire_add_numbers', { a: 5 }), { data: 15 }],
  ['rpc by GET', () => db.rpc('wire_add_numbers', { a: 1, b: 2 }, { get: true }), { data: 3 }],
  ['rpc returning rows, filtered and ordered', () => db.rpc('wire_books_by', { author: 1 }).select('id').order('id', { ascending: false }),
    { ids: [2, 1] }],
  ['rpc returning a table, filtered', () => db.rpc('wire_book_stats', { min_stars: 4 }).gte('reviews', 1).order('book_id'),
    { data: [{ book_id: 1, reviews: 1, best: 5 }, { book_id: 3, reviews: 1, best: 4 }, { book_id: 4, reviews: 1, best: 5 }] }],
  ['rpc returning one composite', () => db.rpc('wire_first_book').select('id,title'), { data: { id: 1, title: 'Il barone rampante' } }],
  ['rpc returning no composite row', () => db.rpc('wire_no_book'), { data: null }],
  ['rpc with JSON and array arguments', () => db.rpc('wire_echo', { payload: { a: [1] }, tags: ['x', 'y'] }),
    { data: { payload: { a: [1] }, tags: ['x', 'y'] } }],
  ['rpc raising', () => db.rpc('wire_fail_with', { message: 'Operazione non consentita' }),
    { errorCode: 'P0001', status: 400, message: 'Operazione non consentita', hint: 'from the test' }],
  ['unknown rpc', () => db.rpc('nothing_here', { x: 1 }), { errorCode: 'PGRST202', status: 404 }],
];

for (const [name, run, expected] of reads) {
  test(`REST read: ${name}`, async () => {
    const result = await run();
    if (expected.errorCode) {
      assert.ok(result.error, `expected an error, got ${JSON.stringify(result.data)}`);
      assert.equal(result.error.code, expected.errorCode, JSON.stringify(result.error));
      if (expected.status) assert.equal(result.status, expected.status);
      if (expected.message) assert.equal(result.error.message, expected.message);
      if (expected.hint) assert.equal(result.error.hint, expected.hint);
      for (const key of ['code', 'message', 'details', 'hint']) assert.ok(key in result.error, key);
      return;
    }
    assert.equal(result.error, null, JSON.stringify(result.error));
    if ('ids' in expected) assert.deepEqual(ids(result.data), expected.ids);
    if ('data' in expected) assert.deepEqual(result.data, expected.data);
    if ('count' in expected) assert.equal(result.count, expected.count);
    if ('status' in expected) assert.equal(result.status, expected.status);
  });
}

test('REST: an offset past the end with a count is a range error', async () => {
  const { error, status } = await db.from('wire_authors').select('id', { count: 'exact' }).range(10, 12);
  assert.equal(status, 416);
  assert.equal(error.code, 'PGRST103');
});

test('REST writes: insert, bulk insert with columns, update, delete, return modes', async () => {
  const items = admin().from('wire_items');
  await items.delete().like('sku', 'w-%');

  const minimal = await items.insert({ sku: 'w-1', qty: 1 });
  assert.equal(minimal.status, 201);
  assert.equal(minimal.data, null);

  const bulk = await items.insert([{ sku: 'w-2', qty: 2 }, { sku: 'w-3', qty: 3, label: 'three' }]).select('sku,qty,label').order('sku');
  assert.equal(bulk.error, null);
  // `columns` makes a key missing from one row null in that row
  assert.deepEqual(bulk.data, [{ sku: 'w-2', qty: 2, label: null }, { sku: 'w-3', qty: 3, label: 'three' }]);

  const single = await items.insert({ sku: 'w-4' }).select().single();
  assert.deepEqual(single.data, { sku: 'w-4', qty: 0, label: null });

  const updated = await items.update({ label: 'touched' }, { count: 'exact' }).like('sku', 'w-%').lte('qty', 2).select('sku').order('sku');
  assert.deepEqual(updated.data.map((row) => row.sku), ['w-1', 'w-2', 'w-4']);
  assert.equal(updated.count, 3);

  const deleted = await items.delete({ count: 'exact' }).eq('sku', 'w-4');
  assert.equal(deleted.status, 204);
  assert.equal(deleted.count, 1);

  const left = await items.select('sku').like('sku', 'w-%').order('sku');
  assert.deepEqual(left.data.map((row) => row.sku), ['w-1', 'w-2', 'w-3']);
});

test('REST writes: defaultToNull false gives missing keys their column default', async () => {
  const items = admin().from('wire_items');
  await items.delete().like('sku', 'd-%');
  const { data, error } = await items
    .insert([{ sku: 'd-1', label: 'x' }, { sku: 'd-2', qty: 7 }], { defaultToNull: false })
    .select('sku,qty,label')
    .order('sku');
  assert.equal(error, null, JSON.stringify(error));
  assert.deepEqual(data, [{ sku: 'd-1', qty: 0, label: 'x' }, { sku: 'd-2', qty: 7, label: null }]);
});

test('REST writes: a failed constraint reports 409 and writes nothing', async () => {
  const items = admin().from('wire_items');
  await items.delete().eq('sku', 'dup');
  await items.insert({ sku: 'dup' });
  const { error, status } = await items.insert([{ sku: 'dup-new' }, { sku: 'dup' }]);
  assert.equal(status, 409);
  assert.equal(error.code, '23505');
  const { data } = await items.select('sku').eq('sku', 'dup-new');
  assert.deepEqual(data, []);
});

test('REST writes: a single-object update touching two rows is refused and rolled back', async () => {
  const items = admin().from('wire_items');
  await items.upsert([{ sku: 'so-1', qty: 1 }, { sku: 'so-2', qty: 1 }]);
  const { error } = await items.update({ qty: 9 }).like('sku', 'so-%').select().single();
  assert.equal(error.code, 'PGRST116');
  const { data } = await items.select('qty').like('sku', 'so-%');
  assert.deepEqual(data, [{ qty: 1 }, { qty: 1 }]);
});

test('REST writes: maxAffected refuses a wider change and rolls it back', async () => {
  const items = admin().from('wire_items');
  await items.upsert([{ sku: 'm-1', qty: 1 }, { sku: 'm-2', qty: 1 }]);
  const { error } = await items.update({ qty: 5 }).like('sku', 'm-%').maxAffected(1);
  assert.equal(error.code, 'PGRST124');
  const { data } = await items.select('qty').like('sku', 'm-%');
  assert.deepEqual(data, [{ qty: 1 }, { qty: 1 }]);
  assert.equal((await items.update({ qty: 5 }).eq('sku', 'm-1').maxAffected(1)).error, null);
});

test('REST upsert: merge, ignore duplicates and on_conflict', async () => {
  const items = admin().from('wire_items');
  await items.delete().like('sku', 'u-%');
  await items.insert([{ sku: 'u-1', qty: 1, label: 'one' }]);

  const merged = await items.upsert({ sku: 'u-1', qty: 5 }).select().single();
  assert.deepEqual(merged.data, { sku: 'u-1', qty: 5, label: 'one' });

  const ignored = await items.upsert([{ sku: 'u-1', qty: 100 }, { sku: 'u-2', qty: 2 }], { onConflict: 'sku', ignoreDuplicates: true }).select('sku');
  assert.deepEqual(ignored.data, [{ sku: 'u-2' }]);
  const { data } = await items.select('sku,qty').like('sku', 'u-%').order('sku');
  assert.deepEqual(data, [{ sku: 'u-1', qty: 5 }, { sku: 'u-2', qty: 2 }]);

  const badColumn = await items.upsert({ sku: 'u-3' }, { onConflict: 'nope' });
  assert.equal(badColumn.error.code, '42703');
});

test('REST: an unknown column in a write body is reported, not ignored', async () => {
  const { error } = await admin().from('wire_items').insert({ sku: 'x', nope: 1 });
  assert.equal(error.code, 'PGRST204');
});

test('REST rpc: GET runs read-only, so a function that writes needs POST', async () => {
  const db = client();
  const label = `get-${Date.now()}`;
  const refused = await db.rpc('wire_bump', { label }, { get: true });
  assert.equal(refused.status, 405);
  assert.equal(refused.error.code, '25006');
  const { count } = await db.from('wire_items').select('*', { count: 'exact', head: true }).eq('label', label);
  assert.equal(count, 0);
  const posted = await db.rpc('wire_bump', { label });
  assert.deepEqual([posted.error, posted.data], [null, 0]);
  const read = await db.rpc('wire_add_numbers', { a: 1 }, { get: true });
  assert.equal(read.data, 11, 'a function that only reads is served by GET');
});
