// The office page's realtime joins and first presence heartbeat, timed from a
// client that does nothing else (see office_joins.sh).
import { randomUUID } from 'node:crypto';
import { createRequire } from 'node:module';

const require = createRequire(`${process.env.NODE_PATH}/`);
const WebSocket = require('ws');

const [rounds, colleagueCount] = process.argv.slice(2).map(Number);
const base = process.env.PLINTHWICK_BACKEND_URL;
const anonKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;
const BURST_EVERY_MS = 10_000; // the office floor bench's colleagues beat this often, all at once
const ROUND_SPACING_MS = 1_700; // not a divisor of the burst period: rounds fall at every phase of it

const percentile = (values, share) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function answer(response) {
  const text = await response.text();
  if (!response.ok) throw new Error(`${response.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

// A confirmed user, signed in: REST calls as them and their token.
async function person(tag) {
  const email = `bench-${tag}-${randomUUID().slice(0, 8)}@example.test`;
  const password = 'bench-password-1';
  const admin = { apikey: serviceKey, authorization: `Bearer ${serviceKey}`, 'content-type': 'application/json' };
  await answer(await fetch(`${base}/auth/v1/admin/users`, {
    method: 'POST', headers: admin, body: JSON.stringify({ email, password, email_confirm: true }),
  }));
  const session = await answer(await fetch(`${base}/auth/v1/token?grant_type=password`, {
    method: 'POST', headers: { apikey: anonKey, 'content-type': 'application/json' }, body: JSON.stringify({ email, password }),
  }));
  const headers = { apikey: anonKey, authorization: `Bearer ${session.access_token}`, 'content-type': 'application/json' };
  const rpc = (name, args) => fetch(`${base}/rest/v1/rpc/${name}`, { method: 'POST', headers, body: JSON.stringify(args) }).then(answer);
  return { email, id: session.user.id, token: session.access_token, rpc };
}

// The owner's account with the colleagues as members, each with a presence session of their own.
async function seed() {
  const owner = await person('owner');
  const accountId = await owner.rpc('create_account', { p_name: 'Banco' });
  const colleagues = [];
  for (let index = 0; index < colleagueCount; index += 1) {
    const colleague = await person(`c${index}`);
    await colleague.rpc('create_account', { p_name: `Banco ${index}` });
    const invite = await owner.rpc('create_account_invite', { p_email: colleague.email, p_role: 'member' });
    await colleague.rpc('accept_account_invite', { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
    colleagues.push({ ...colleague, sessionId: randomUUID(), joinNonce: randomUUID() });
  }
  return { owner, accountId: typeof accountId === 'string' ? accountId : accountId.id, colleagues };
}

function heartbeat(person, accountId, sessionId, joinNonce, join) {
  return person.rpc('touch_app_presence', {
    p_account_id: accountId, p_session_id: sessionId, p_join_nonce: joinNonce, p_join: join, p_status: null,
  });
}

// The channels an office page joins as it opens, the private presence channel last, as the page sends them.
function pageTopics(owner, accountId) {
  return [
    `profile-${owner.id}`,
    `accounts:${owner.id}:${randomUUID()}`,
    `account-presence:${accountId}`,
    `office-brain:${accountId}:${randomUUID()}`,
    `notifications:${accountId}:${owner.id}:${randomUUID()}`,
    `office-structure:${accountId}:${owner.id}:${randomUUID()}`,
    `account-columns:${accountId}`,
    `app-presence:${accountId}`,
  ];
}

// One page opening: a fresh socket, every join sent at once, the heartbeat beside them.
async function openPage(owner, accountId) {
  const socket = new WebSocket(`${base.replace('http', 'ws')}/realtime/v1/websocket?apikey=${anonKey}&vsn=1.0.0`);
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  const pending = new Map();
  socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    if (message.event === 'phx_reply' && pending.has(message.ref)) pending.get(message.ref)(message.payload);
  });
  const started = performance.now();
  const joins = pageTopics(owner, accountId).map((topic, index) => {
    const ref = String(index + 1);
    const isPrivate = topic.startsWith('app-presence') || topic.startsWith('account-presence');
    const config = {
      private: isPrivate,
      presence: { key: isPrivate ? randomUUID() : '', enabled: isPrivate },
      broadcast: { ack: isPrivate, self: false },
      postgres_changes: [],
    };
    const replied = new Promise((resolve) => pending.set(ref, (payload) => resolve({ topic, payload, ms: performance.now() - started })));
    socket.send(JSON.stringify({ topic: `realtime:${topic}`, event: 'phx_join', ref, join_ref: ref, payload: { access_token: owner.token, config } }));
    return replied;
  });
  const beat = heartbeat(owner, accountId, randomUUID(), randomUUID(), true).then(() => performance.now() - started);
  const replies = await Promise.all(joins);
  const refused = replies.find((reply) => reply.payload.status !== 'ok');
  if (refused) throw new Error(`join of ${refused.topic} refused: ${JSON.stringify(refused.payload)}`);
  const result = { replies, beat: await beat };
  socket.close();
  return result;
}

const { owner, accountId, colleagues } = await seed();
const burst = () =>
  Promise.all(colleagues.map((colleague) => heartbeat(colleague, accountId, colleague.sessionId, colleague.joinNonce, false)))
    .catch((failure) => console.warn(`colleagues' heartbeat failed: ${failure.message}`));
await Promise.all(colleagues.map((colleague) => heartbeat(colleague, accountId, colleague.sessionId, colleague.joinNonce, true)));
const bursts = setInterval(burst, BURST_EVERY_MS);
const every = [];
const presenceJoin = [];
const beats = [];
try {
  for (let round = 0; round < rounds; round += 1) {
    await sleep(ROUND_SPACING_MS);
    const { replies, beat } = await openPage(owner, accountId);
    every.push(...replies.map((reply) => reply.ms));
    presenceJoin.push(replies.at(-1).ms);
    beats.push(beat);
  }
} finally {
  clearInterval(bursts);
}
const line = (values) =>
  `median ${percentile(values, 0.5).toFixed(1)} ms, p95 ${percentile(values, 0.95).toFixed(1)} ms, ` +
  `max ${Math.max(...values).toFixed(1)} ms (${values.length})`;
console.log(`${rounds} page openings, ${colleagueCount} colleagues beating every ${BURST_EVERY_MS / 1000} s:`);
console.log(`  every join reply                 ${line(every)}`);
console.log(`  app presence join (last of ${pageTopics(owner, accountId).length})    ${line(presenceJoin)}`);
console.log(`  touch_app_presence beside them   ${line(beats)}`);
