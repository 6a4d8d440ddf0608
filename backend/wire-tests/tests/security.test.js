import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { client, signedInClient, url, anonKey, b64url, jwtSecret } from './helpers.js';

function token(claims, { alg = 'HS256', secret = 'not-the-secret-of-this-server-0123456789' } = {}) {
  const head = b64url(JSON.stringify({ alg, typ: 'JWT' }));
  const body = b64url(JSON.stringify(claims));
  if (alg === 'none') return `${head}.${body}.`;
  const signature = createHmac('sha256', secret).update(`${head}.${body}`).digest('base64url');
  return `${head}.${body}.${signature}`;
}

const now = () => Math.floor(Date.now() / 1000);
const serviceClaims = () => ({ role: 'service_role', exp: now() + 3600 });

test('RLS: each user sees and changes only their own rows', async () => {
  const alice = await signedInClient('alice');
  const bob = await signedInClient('bob');
  const written = await alice.supabase.from('wire_notes').insert({ body: 'alice secret' }).select().single();
  assert.equal(written.error, null, JSON.stringify(written.error));
  assert.equal(written.data.owner_id, alice.session.user.id);

  const { data: bobSees } = await bob.supabase.from('wire_notes').select();
  assert.deepEqual(bobSees, []);
  const { data: anonSees } = await client().from('wire_notes').select();
  assert.deepEqual(anonSees, []);

  const stolen = await bob.supabase.from('wire_notes').update({ body: 'bob was here' }).eq('id', written.data.id).select();
  assert.deepEqual(stolen.data, []);
  const forged = await bob.supabase.from('wire_notes').insert({ body: 'as alice', owner_id: alice.session.user.id });
  assert.equal(forged.error.code, '42501');
  assert.equal(forged.status, 403);

  const { data: aliceSees } = await alice.supabase.from('wire_notes').select('body');
  assert.deepEqual(aliceSees, [{ body: 'alice secret' }]);
  const { data: who } = await alice.supabase.rpc('wire_whoami');
  assert.equal(who, alice.session.user.id);
});

test('tokens: forged, expired, alg none and foreign-secret tokens are refused', async () => {
  const { session } = await signedInClient('expiry');
  const payload = JSON.parse(Buffer.from(session.access_token.split('.')[1], 'base64url'));
  const cases = [
    ['alg none with service_role', token(serviceClaims(), { alg: 'none' })],
    ['signed with another secret', token(serviceClaims())],
    ['HS512 header', token(serviceClaims(), { alg: 'HS512' })],
    ['payload swapped under a real signature', (() => {
      const [head, , signature] = session.access_token.split('.');
      return `${head}.${b64url(JSON.stringify({ ...payload, role: 'service_role' }))}.${signature}`;
    })()],
    ['not a JWT', 'garbage'],
  ];
  for (const [name, jwt] of cases) {
    const forged = client(anonKey, { global: { headers: { Authorization: `Bearer ${jwt}` } } });
    const { error, status } = await forged.from('wire_items').select();
    assert.equal(status, 401, name);
    assert.equal(error.code, 'PGRST301', name);
  }
  const expired = token({ ...payload, exp: now() - 10 }, { secret: jwtSecret });
  const expiredClient = client(anonKey, { global: { headers: { Authorization: `Bearer ${expired}` } } });
  const refused = await expiredClient.from('wire_items').select();
  assert.equal(refused.status, 401);
  assert.equal(refused.error.code, 'PGRST303');
  // the same claims, still valid and signed with the real secret, pass
  const valid = token({ ...payload, exp: now() + 60 }, { secret: jwtSecret });
  const validClient = client(anonKey, { global: { headers: { Authorization: `Bearer ${valid}` } } });
  assert.equal((await validClient.from('wire_items').select()).error, null);

  const noKey = await fetch(`${url}/rest/v1/wire_items`);
  assert.equal(noKey.status, 401);
});

test('injection attempts through names, filters and order change nothing', async () => {
  const db = client();
  const attempts = [
    () => db.from('wire_books').select('id,title);drop table public.wire_items;--'),
    () => db.from('wire_books').select('id::int4 from pg_authid --'),
    () => db.from('wire_books').select('"id"" from pg_authid --"'),
    () => db.from('wire_books').select('id').eq('title); delete from public.wire_items; --', 'x'),
    () => db.from('wire_books').select('id').order('id;drop table public.wire_items'),
    () => db.from('wire_books').select('id').or('id.eq.1),id.eq.(select 1'),
    () => db.from('wire_books;drop table public.wire_items').select(),
    () => db.rpc('wire_add_numbers', { 'a => 1); drop table public.wire_items; --': 1 }),
  ];
  for (const attempt of attempts) {
    const { error } = await attempt();
    assert.ok(error, 'each attempt must fail cleanly');
    assert.ok(error.code, JSON.stringify(error));
  }
  // Values are parameters: quotes and SQL in a value only ever match text.
  const { data, error } = await db.from('wire_books').select('id').eq('title', "x' or '1'='1");
  assert.equal(error, null);
  assert.deepEqual(data, []);
  const { data: likeAll } = await db.from('wire_books').select('id').in('title', ["') or true --", 'Ficciones']);
  assert.deepEqual(likeAll, [{ id: 4 }]);
  const { count } = await client().from('wire_books').select('*', { count: 'exact', head: true });
  assert.equal(count, 5);
});
