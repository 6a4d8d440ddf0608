// Realtime figures against a running backend (see realtime.sh): raw
// WebSockets speaking the channel protocol (vsn 2.0.0), so the client side
// costs as little as possible.
import { createRequire } from 'node:module';

const require = createRequire(`${process.env.NODE_PATH}/`);
const WebSocket = require('ws');

const [subscribers, inserts, broadcasts] = process.argv.slice(2).map(Number);
const base = process.env.PLINTHWICK_BACKEND_URL;
const anonKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
const serviceKey = process.env.PLINTHWICK_SERVICE_KEY;
const socketUrl = `${base.replace('http', 'ws')}/realtime/v1/websocket?apikey=${anonKey}&vsn=2.0.0`;

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class Socket {
  constructor() {
    this.ws = new WebSocket(socketUrl);
    this.ws.binaryType = 'arraybuffer';
    this.ref = 0;
    this.pending = new Map();
    this.onEvent = () => {};
    this.ws.on('message', (data, binary) => {
      if (binary) return this.onEvent('broadcast', null);
      const [, ref, , event, payload] = JSON.parse(data.toString());
      if (event === 'phx_reply' && this.pending.has(ref)) {
        this.pending.get(ref)(payload);
        this.pending.delete(ref);
      } else {
        this.onEvent(event, payload);
      }
    });
  }
  open() {
    return new Promise((resolve, reject) => {
      this.ws.once('open', resolve);
      this.ws.once('error', reject);
    });
  }
  push(topic, event, payload, joinRef = null) {
    const ref = String(++this.ref);
    this.ws.send(JSON.stringify([joinRef, ref, topic, event, payload]));
    return new Promise((resolve) => this.pending.set(ref, resolve));
  }
  heartbeat() {
    return this.push('phoenix', 'heartbeat', {});
  }
  async join(topic, config) {
    const reply = await this.push(topic, 'phx_join', { config }, '1');
    if (reply.status !== 'ok') throw new Error(JSON.stringify(reply));
  }
  // A binary "user broadcast push" without ack, as realtime-js sends it.
  broadcast(topic, event, payload) {
    const text = JSON.stringify(payload);
    const header = Buffer.from([3, 1, 0, topic.length, event.length, 0, 1]);
    this.ws.send(Buffer.concat([header, Buffer.from('1'), Buffer.from(topic), Buffer.from(event), Buffer.from(text)]));
  }
  close() {
    this.ws.close();
  }
}

async function fanout() {
  const sockets = Array.from({ length: subscribers }, () => new Socket());
  await Promise.all(sockets.map((socket) => socket.open()));
  const delays = [];
  for (const socket of sockets) {
    socket.onEvent = (event, payload) => {
      if (event === 'postgres_changes') delays.push(Date.now() - Date.parse(payload.data.commit_timestamp));
    };
    await socket.join('realtime:bench-fanout', {
      broadcast: { ack: false, self: false },
      presence: { key: '', enabled: false },
      postgres_changes: [{ event: 'INSERT', schema: 'public', table: 'bench_feed' }],
      private: false,
    });
  }
  for (let i = 0; i < inserts; i += 1) {
    const answer = await fetch(`${base}/rest/v1/bench_feed`, {
      method: 'POST',
      headers: { apikey: serviceKey, authorization: `Bearer ${serviceKey}`, 'content-type': 'application/json' },
      body: JSON.stringify({ body: `row ${i}` }),
    });
    if (!answer.ok) throw new Error(await answer.text());
    await sleep(50);
  }
  const expected = subscribers * inserts;
  for (let waited = 0; delays.length < expected && waited < 10000; waited += 50) await sleep(50);

  const echoes = [];
  for (let round = 0; round < inserts; round += 1) {
    await Promise.all(sockets.map(async (socket) => {
      const started = process.hrtime.bigint();
      await socket.heartbeat();
      echoes.push(Number(process.hrtime.bigint() - started) / 1e6);
    }));
  }
  sockets.forEach((socket) => socket.close());
  console.log(`fan-out of one insert to ${subscribers} sockets (${inserts} inserts, ${delays.length}/${expected} delivered):`);
  console.log(`  commit -> delivery      p50 ${percentile(delays, 50)} ms   p99 ${percentile(delays, 99)} ms`);
  console.log(`  bare round trip x${subscribers}   p50 ${percentile(echoes, 50).toFixed(2)} ms   p99 ${percentile(echoes, 99).toFixed(2)} ms`);
}

async function throughput() {
  const sender = new Socket();
  const receiver = new Socket();
  await Promise.all([sender.open(), receiver.open()]);
  const config = { broadcast: { ack: false, self: false }, presence: { key: '', enabled: false }, postgres_changes: [], private: false };
  await sender.join('realtime:bench-broadcast', config);
  await receiver.join('realtime:bench-broadcast', config);
  let received = 0;
  const done = new Promise((resolve) => {
    receiver.onEvent = (event) => {
      if (event === 'broadcast' && ++received === broadcasts) resolve();
    };
  });
  let started = process.hrtime.bigint();
  for (let i = 0; i < broadcasts; i += 1) sender.broadcast('realtime:bench-broadcast', 'tick', { i });
  await done;
  const broadcastRate = broadcasts / (Number(process.hrtime.bigint() - started) / 1e9);

  started = process.hrtime.bigint();
  const replies = [];
  for (let i = 0; i < broadcasts; i += 1) replies.push(sender.heartbeat());
  await Promise.all(replies);
  const echoRate = broadcasts / (Number(process.hrtime.bigint() - started) / 1e9);
  sender.close();
  receiver.close();
  console.log(`broadcast between two sockets (${broadcasts} messages):`);
  console.log(`  broadcast               ${Math.round(broadcastRate)} messages/s`);
  console.log(`  bare round trip         ${Math.round(echoRate)} messages/s`);
}

await fanout();
await throughput();
