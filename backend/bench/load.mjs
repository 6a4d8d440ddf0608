// One load run against a running backend (see load.sh): REST clients loop
// over a read of 20 rows (four times in five) and an insert (once in five);
// realtime subscribers, raw WebSockets speaking the channel protocol, hear
// every insert. Prints one line of figures.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';

const require = createRequire(`${process.env.NODE_PATH}/`);
const WebSocket = require('ws');

const [serverPid, restClients, subscribers, seconds] = process.argv.slice(2).map(Number);
const base = process.env.PLINTHWICK_BACKEND_URL;
const anonKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
const socketUrl = `${base.replace('http', 'ws')}/realtime/v1/websocket?apikey=${anonKey}&vsn=1.0.0`;
const headers = { apikey: anonKey, Authorization: `Bearer ${anonKey}`, 'Content-Type': 'application/json' };

const residentMiB = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${serverPid}/status`, 'utf8'))[1]) / 1024;
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

const errors = { rest: 0, realtime: 0 };
let heard = 0;

// Resolves once joined; counts every change it hears and every failure.
function subscriber() {
  return new Promise((resolve) => {
    const socket = new WebSocket(socketUrl);
    const topic = 'realtime:bench-load';
    socket.on('open', () => {
      socket.send(JSON.stringify({
        topic, event: 'phx_join', ref: '1', join_ref: '1',
        payload: { config: { postgres_changes: [{ event: 'INSERT', schema: 'public', table: 'bench_load' }] } },
      }));
      // as the client library does: the server closes a socket it stops hearing from
      const beat = setInterval(() => socket.send(JSON.stringify({ topic: 'phoenix', event: 'heartbeat', payload: {}, ref: 'hb' })), 20000);
      socket.on('close', () => clearInterval(beat));
    });
    socket.on('message', (data) => {
      const { topic: from, event, payload } = JSON.parse(data.toString());
      if (event === 'postgres_changes') heard += 1;
      else if (event === 'phx_reply' && from === topic) {
        if (payload.status !== 'ok') errors.realtime += 1;
        resolve(socket);
      }
    });
    socket.on('error', () => { errors.realtime += 1; resolve(socket); });
    socket.on('close', (code) => { if (code !== 1000 && code !== 1005) errors.realtime += 1; });
  });
}

async function restClient(until, latencies, counts) {
  for (let n = 0; Date.now() < until; n += 1) {
    const write = n % 5 === 4;
    const started = performance.now();
    try {
      const response = await fetch(`${base}/rest/v1/bench_load${write ? '' : '?select=id,body&order=id.desc&limit=20'}`, {
        method: write ? 'POST' : 'GET', headers, body: write ? JSON.stringify({ body: 'load' }) : undefined,
      });
      await response.arrayBuffer();
      if (!response.ok) errors.rest += 1;
      else if (write) counts.inserts += 1;
    } catch {
      errors.rest += 1;
    }
    latencies.push(performance.now() - started);
  }
}

const sockets = await Promise.all(Array.from({ length: subscribers }, subscriber));
const memoryAtStart = residentMiB();
const latencies = [];
const counts = { inserts: 0 };
const until = Date.now() + seconds * 1000;
await Promise.all(Array.from({ length: restClients }, () => restClient(until, latencies, counts)));
const memoryAtEnd = residentMiB();
// the changes still on their way when the load stops: how long until all are heard (at most a minute)
const expected = counts.inserts * subscribers;
const stopped = Date.now();
while (heard < expected && Date.now() - stopped < 60000) await new Promise((resolve) => setTimeout(resolve, 100));
const drained = (Date.now() - stopped) / 1000;
const memoryDrained = residentMiB();
for (const socket of sockets) socket.close(1000);
latencies.sort((a, b) => a - b);
console.log(
  `${restClients} REST clients, ${subscribers} subscribers, ${seconds} s: ${latencies.length} requests ` +
  `(${Math.round(latencies.length / seconds)}/s), REST errors ${errors.rest}, realtime errors ${errors.realtime}, ` +
  `changes heard ${heard} of ${expected} (the last ${drained.toFixed(1)} s after the load stopped), p50 ${percentile(latencies, 50).toFixed(1)} ms, ` +
  `p99 ${percentile(latencies, 99).toFixed(1)} ms, server memory ${memoryAtStart.toFixed(0)} -> ${memoryAtEnd.toFixed(0)} MiB ` +
  `(${memoryDrained.toFixed(0)} MiB once drained)`,
);
process.exit(0);
