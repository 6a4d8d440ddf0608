import { test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { admin, client, colleagueOf, signedInClient, url, serviceKey } from './helpers.js';
import { sleep } from './realtime-helpers.js';

const service = admin();
const MiB = 1024 * 1024;

// A signed-in owner of a new account with one project: the project buckets'
// paths start with account id / project id, and both are checked.
async function member(tag) {
  const signedIn = await signedInClient(tag);
  const { data, error } = await signedIn.supabase.rpc('create_account', { p_name: `${tag} team` });
  if (error) throw error;
  const project = await signedIn.supabase.rpc('create_project', {
    project_name: `${tag} project`, project_description: null, p_expected_account_id: data.id,
  });
  if (project.error) throw project.error;
  return { ...signedIn, id: signedIn.session.user.id, account: data.id, project: project.data };
}

const bytes = (size) => Buffer.alloc(size, 7);

test('each bucket keeps its size and type limits', async () => {
  const unique = Date.now();
  // bucket, an accepted type, the size limit (null: none), a refused type
  const buckets = [
    ['user-avatars', 'image/png', 2 * MiB, 'image/svg+xml'],
    ['agent-avatars', 'image/webp', 2 * MiB, 'application/pdf'],
    ['task-attachments', 'application/pdf', 10 * MiB, 'application/x-msdownload'],
    ['project-resources', 'text/markdown', 10 * MiB, 'application/zip'],
    ['project-documents', 'text/markdown', null, 'text/html'],
    ['project-logos', 'image/jpeg', 5 * MiB, 'image/gif'],
    ['brainstorming-prototypes', 'text/html', 5 * MiB, 'application/javascript'],
    ['presentation-media', 'image/png', 5 * MiB, 'video/mp4'],
    ['office-team-media', 'image/jpeg', 5 * MiB, 'image/heic'],
    ['office-catalog', 'image/webp', null, null],
  ];
  const { data: listed } = await service.storage.listBuckets();
  assert.deepEqual(listed.map((bucket) => bucket.id).sort(), buckets.map(([id]) => id).sort());
  for (const [bucket, type, limit, refusedType] of buckets) {
    const store = service.storage.from(bucket);
    const atLimit = await store.upload(`limits/${unique}/full`, bytes(limit ?? 1024), { contentType: type });
    assert.equal(atLimit.error, null, `${bucket}: an upload at the limit is accepted`);
    if (limit) {
      const over = await store.upload(`limits/${unique}/over`, bytes(limit + 1), { contentType: type });
      assert.equal(over.error?.statusCode, '413', `${bucket}: one byte more is refused`);
      assert.match(over.error.message, new RegExp(`maximum allowed size \\(${limit / MiB} MB\\)`));
    }
    if (refusedType) {
      const wrong = await store.upload(`limits/${unique}/wrong`, bytes(10), { contentType: refusedType });
      assert.equal(wrong.error?.statusCode, '415', `${bucket}: ${refusedType} is refused`);
      assert.equal(wrong.error.message, `mime type ${refusedType} is not supported`);
    }
  }
});

test('objects are confined to the account and user their path names', async () => {
  const owner = await member('st-owner');
  const stranger = await member('st-stranger');
  const path = `${owner.account}/${owner.project}/task-1/att-1/report.pdf`;
  const uploaded = await owner.supabase.storage
    .from('task-attachments')
    .upload(path, new Blob(['%PDF-1.4 body'], { type: 'application/pdf' }));
  assert.equal(uploaded.error, null);
  assert.equal(uploaded.data.fullPath, `task-attachments/${path}`);

  const own = await owner.supabase.storage.from('task-attachments').download(path);
  assert.equal(await own.data.text(), '%PDF-1.4 body');
  assert.equal(own.data.type, 'application/pdf');

  const theirs = await stranger.supabase.storage.from('task-attachments').download(path);
  assert.ok(theirs.error, 'another account cannot read it');
  const intrude = await stranger.supabase.storage
    .from('task-attachments')
    .upload(`${owner.account}/${owner.project}/t/a/x.pdf`, 'x', { contentType: 'application/pdf' });
  assert.equal(intrude.error?.statusCode, '403');
  const { data: gone } = await stranger.supabase.storage.from('task-attachments').remove([path]);
  assert.deepEqual(gone, [], 'nor remove it');

  const avatar = await owner.supabase.storage.from('user-avatars').upload(`${owner.id}/avatar.png`, 'png', { contentType: 'image/png' });
  assert.equal(avatar.error, null);
  const foreignAvatar = await owner.supabase.storage.from('user-avatars').upload(`${stranger.id}/avatar.png`, 'png', { contentType: 'image/png' });
  assert.equal(foreignAvatar.error?.statusCode, '403');
  const { data: publicUrl } = owner.supabase.storage.from('user-avatars').getPublicUrl(`${owner.id}/avatar.png`);
  const fetched = await fetch(publicUrl.publicUrl);
  assert.equal(fetched.status, 200);
  assert.equal(await fetched.text(), 'png');
  const { data: privateUrl } = owner.supabase.storage.from('task-attachments').getPublicUrl(path);
  assert.notEqual((await fetch(privateUrl.publicUrl)).status, 200, 'a private bucket has no public URLs');
});

test('uploads never overwrite unless upsert is asked; list and remove', async () => {
  const owner = await member('st-upsert');
  const store = owner.supabase.storage.from('project-documents');
  const path = `${owner.account}/${owner.project}/plan.md`;
  assert.equal((await store.upload(path, '# one', { contentType: 'text/markdown' })).error, null);
  const again = await store.upload(path, '# two', { contentType: 'text/markdown' });
  assert.equal(again.error?.statusCode, '409');
  assert.equal(await (await store.download(path)).data.text(), '# one');
  assert.equal((await store.upload(path, '# three', { contentType: 'text/markdown', upsert: true })).error, null);
  assert.equal(await (await store.download(path)).data.text(), '# three');

  await store.upload(`${owner.account}/${owner.project}/deep/notes.md`, '# n', { contentType: 'text/markdown' });
  const { data: listed } = await store.list(`${owner.account}/${owner.project}`);
  assert.deepEqual(listed.map((item) => [item.name, item.id === null]), [['deep', true], ['plan.md', false]]);
  assert.equal(listed[1].metadata.size, 7);
  assert.equal(listed[1].metadata.mimetype, 'text/markdown');

  const { data: removed } = await store.remove([path, `${owner.account}/${owner.project}/missing.md`]);
  assert.deepEqual(removed.map((row) => row.name), [path]);
  assert.ok((await store.download(path)).error);
});

// (project-documents answers the project's members, whose cases the project
// policies' tests hold.)
test('presentation media: a member never replaces a colleague\'s object', async () => {
  const owner = await member('st-keeper');
  const colleague = await colleagueOf(owner, 'st-colleague');
  for (const [bucket, type, folder] of [['presentation-media', 'image/png', `${owner.account}/scope`]]) {
    const file = `${Date.now()}-file`;
    const path = `${folder}/${file}`;
    const mine = owner.supabase.storage.from(bucket);
    const theirs = colleague.supabase.storage.from(bucket);
    assert.equal((await mine.upload(path, 'first', { contentType: type })).error, null, bucket);
    const attempts = [
      ['upload', await theirs.upload(path, 'second', { contentType: type })],
      ['upsert', await theirs.upload(path, 'second', { contentType: type, upsert: true })],
      ['replace', await theirs.update(path, 'second', { contentType: type })],
    ];
    for (const [how, attempt] of attempts) assert.ok(attempt.error, `${bucket}: a colleague's ${how} is refused`);
    assert.equal(await (await theirs.download(path)).data.text(), 'first', `${bucket}: the colleague still reads it`);
    assert.equal((await mine.update(path, 'mine again', { contentType: type })).error, null, `${bucket}: the owner replaces`);
    assert.equal(await (await mine.download(path)).data.text(), 'mine again');
    const other = `${folder}/colleague-${file}`;
    assert.equal((await theirs.upload(other, 'new', { contentType: type })).error, null, `${bucket}: a new name is the colleague's`);
  }
});

test('signed URLs open the object until they expire', async () => {
  const owner = await member('st-signed');
  const store = owner.supabase.storage.from('project-resources');
  const path = `${owner.account}/${owner.project}/res-1/brief.txt`;
  await store.upload(path, 'brief', { contentType: 'text/plain' });
  const { data: signed, error } = await store.createSignedUrl(path, 2);
  assert.equal(error, null);
  const opened = await fetch(signed.signedUrl);
  assert.equal(opened.status, 200);
  assert.equal(await opened.text(), 'brief');

  const forged = signed.signedUrl.replace(/token=([^&]+)/, (_, token) => `token=${token.slice(0, -2)}xx`);
  assert.notEqual((await fetch(forged)).status, 200, 'a tampered token is refused');
  const otherPath = signed.signedUrl.replace('brief.txt', 'other.txt');
  assert.notEqual((await fetch(otherPath)).status, 200, 'a token opens only its own object');

  const { data: many } = await store.createSignedUrls([path, `${owner.account}/nope.txt`], 60);
  assert.equal(many[0].error, null);
  assert.equal(await (await fetch(many[0].signedUrl)).text(), 'brief');
  assert.equal(many[1].error, 'Either the object does not exist or you do not have access to it');

  await sleep(2100);
  const late = await fetch(signed.signedUrl);
  assert.equal(late.status, 400);
  assert.equal((await late.json()).message, 'jwt expired');
});

// Sends a raw request target, as a client that does not normalise dot
// segments would.
function rawUpload(target) {
  return new Promise((resolve, reject) => {
    const { hostname, port } = new URL(url);
    const req = request({
      hostname,
      port,
      path: target,
      method: 'POST',
      headers: { apikey: serviceKey, authorization: `Bearer ${serviceKey}`, 'content-type': 'text/html' },
    }, (res) => {
      let body = '';
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, body: JSON.parse(body) }));
    });
    req.on('error', reject);
    req.end('<p>x</p>');
  });
}

test('object names that could leave the storage folder are refused', async () => {
  for (const name of ['../escape.html', 'a/../../escape.html', 'a/..%2F..%2Fescape.html', '%2E%2E/x.html', 'a%5C..%5Cb.html', 'a//b.html', 'a/./b.html']) {
    const answer = await rawUpload(`/storage/v1/object/brainstorming-prototypes/${name}`);
    assert.equal(answer.status, 400, name);
    assert.equal(answer.body.code, 'InvalidKey', name);
  }
  const badBucket = await rawUpload('/storage/v1/object/..%2F..%2Fsecrets/x.html');
  assert.equal(badBucket.body.statusCode, '404');
  const malformed = await service.storage.from('task-attachments').list('', { limit: 'ten' });
  assert.equal(malformed.error?.statusCode, '400', 'a field of the wrong type is a bad request');
  const anonymous = client();
  const { error } = await anonymous.storage.from('task-attachments').upload('a/b.pdf', 'x', { contentType: 'application/pdf' });
  assert.equal(error?.statusCode, '403', 'anon has no write policy');
});

test('presentation media: a zone\'s images go only into the uploader\'s own folder', async () => {
  const owner = await member('st-presenter');
  const colleague = await colleagueOf(owner, 'st-viewer');
  const zone = `${owner.account}/zone:stage`;
  const store = (person) => person.supabase.storage.from('presentation-media');
  const mine = `${zone}/${owner.session.user.id}/${Date.now()}.png`;
  assert.equal((await store(owner).upload(mine, 'png', { contentType: 'image/png' })).error, null);
  const intruding = `${zone}/${owner.session.user.id}/${Date.now()}-other.png`;
  assert.ok((await store(colleague).upload(intruding, 'png', { contentType: 'image/png' })).error,
    'nobody uploads into the presenter\'s folder');
  const { data: removed } = await store(colleague).remove([mine]);
  assert.deepEqual(removed, [], 'nor removes the presenter\'s image');
  assert.ok((await store(owner).upload(`${zone}/${owner.session.user.id}/big.png`, 'x'.repeat(5 * 1024 * 1024 + 1),
    { contentType: 'image/png' })).error, 'an image over 5 MB is refused');
});
