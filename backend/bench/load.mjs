// One load run against a running backend (see load.sh): REST clients loop
// over a read of 20 rows (four times in five) and an insert (once in five);
// realtime subscribers, raw WebSockets speaking the channel protocol, hear
// every insert. The subscribers live in worker threads of their own, so the
// time the REST clients measure is not the time spent reading their frames.
// Prints one line of figures.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';

const require = createRequire(`${process.env.NODE_PATH}/`);
const WebSocket = require('ws');

const base = process.env.PLINTHWICK_BACKEND_URL;
const anonKey = process.env.PLINTHWICK_PUBLISHABLE_KEY;
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A worker's subscribers. Each counts the changes it hears and whether the
// server told it to reload (a system message with status "error"): a
// subscriber that was told may miss changes, one that was not may not.
// Answers {joined} once all have joined and {counts} when asked.
function subscribers(count) {
  const socketUrl = `${base.replace('http', 'ws')}/realtime/v1/websocket?apikey=${anonKey}&vsn=1.0.0`;
  const topic = 'realtime:bench-load';
  const lagSamples = [];
  const all = Array.from({ length: count }, () => ({ heard: 0, told: false, errors: 0 }));
  const open = (state) => new Promise((resolve) => {
    const socket = new WebSocket(socketUrl);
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
      if (event === 'postgres_changes') {
        state.heard += 1;
        if (state.heard % 20 === 0) lagSamples.push(Date.now() - Date.parse(payload.data.commit_timestamp));
      } else if (event === 'system' && payload.status === 'error') {
        state.told = true;
      } else if (event === 'phx_reply' && from === topic) {
        if (payload.status !== 'ok') state.errors += 1;
        resolve(socket);
      }
    });
    socket.on('error', () => { state.errors += 1; resolve(socket); });
    socket.on('close', (code) => { if (code !== 1000 && code !== 1005) state.errors += 1; });
  });
  Promise.all(all.map(open)).then((sockets) => {
    parentPort.on('message', (ask) => {
      if (ask === 'close') {
        for (const socket of sockets) socket.close(1000);
        return;
      }
      parentPort.postMessage({ counts: all, lagSamples: lagSamples.splice(0) });
    });
    parentPort.postMessage({ joined: true });
  });
}

async function restClient(until, latencies, counts, errors) {
  const headers = { apikey: anonKey, Authorization: `Bearer ${anonKey}`, 'Content-Type': 'application/json' };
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

async function main() {
  const [serverPid, restClients, subscriberCount, seconds] = process.argv.slice(2).map(Number);
  const residentMiB = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${serverPid}/status`, 'utf8'))[1]) / 1024;
  const workerCount = Math.max(1, Math.min(4, Math.ceil(subscriberCount / 100)));
  const workers = Array.from({ length: workerCount }, (_, i) => new Worker(new URL(import.meta.url), {
    workerData: { subscribers: Math.floor(subscriberCount / workerCount) + (i < subscriberCount % workerCount ? 1 : 0) },
  }));
  const reply = (worker) => new Promise((resolve) => worker.once('message', resolve));
  await Promise.all(workers.map(reply));  // joined
  const lagSamples = [];
  const tally = async () => {
    const answers = await Promise.all(workers.map((worker) => {
      const answered = reply(worker);
      worker.postMessage('counts');
      return answered;
    }));
    for (const answer of answers) lagSamples.push(...answer.lagSamples);
    return answers.flatMap((answer) => answer.counts);
  };

  const memoryAtStart = residentMiB();
  const latencies = [];
  const counts = { inserts: 0 };
  const errors = { rest: 0 };
  const until = Date.now() + seconds * 1000;
  const memoryEvery10s = [];
  const sampler = setInterval(() => memoryEvery10s.push(residentMiB().toFixed(0)), 10000);
  await Promise.all(Array.from({ length: restClients }, () => restClient(until, latencies, counts, errors)));
  clearInterval(sampler);
  const memoryAtEnd = residentMiB();

  // The changes still on their way when the load stops: wait until every
  // subscriber heard them all or was told to reload, for as long as
  // delivery goes on (at most 3 minutes; 15 s without progress ends it).
  const stopped = Date.now();
  let states = await tally();
  const settled = () => states.every((state) => state.told || state.heard >= counts.inserts);
  const heardIn = (list) => list.reduce((sum, state) => sum + state.heard, 0);
  let progressAt = Date.now();
  while (!settled() && Date.now() - progressAt < 15000 && Date.now() - stopped < 180000) {
    await sleep(250);
    const before = heardIn(states);
    states = await tally();
    if (heardIn(states) > before) progressAt = Date.now();
  }
  const drained = (Date.now() - stopped) / 1000;
  const memoryDrained = residentMiB();
  for (const worker of workers) worker.postMessage('close');

  const expected = counts.inserts * subscriberCount;
  const told = states.filter((state) => state.told).length;
  // missing from subscribers that were not told, once delivery has ended
  const missing = states.filter((state) => !state.told).reduce((sum, state) => sum + Math.max(0, counts.inserts - state.heard), 0);
  const realtimeErrors = states.reduce((sum, state) => sum + state.errors, 0);
  latencies.sort((a, b) => a - b);
  lagSamples.sort((a, b) => a - b);
  console.log(
    `${restClients} REST clients, ${subscriberCount} subscribers, ${seconds} s: ${latencies.length} requests ` +
    `(${Math.round(latencies.length / seconds)}/s), REST errors ${errors.rest}, realtime errors ${realtimeErrors}, ` +
    `p50 ${percentile(latencies, 50).toFixed(1)} ms, p99 ${percentile(latencies, 99).toFixed(1)} ms; ` +
    `changes heard ${heardIn(states)} of ${expected} (the last ${drained.toFixed(1)} s after the load stopped), ` +
    `${settled() ? 'all delivered' : 'delivery unfinished'}, subscribers told to reload ${told}, ` +
    `changes missing without a notice ${missing}, ` +
    `commit to delivery p50 ${percentile(lagSamples, 50) ?? '-'} ms p99 ${percentile(lagSamples, 99) ?? '-'} ms; ` +
    `server memory ${memoryAtStart.toFixed(0)} -> ${memoryAtEnd.toFixed(0)} MiB ` +
    `(every 10 s: ${memoryEvery10s.join(' ')}; ${memoryDrained.toFixed(0)} MiB once drained)`,
  );
  process.exit(0);
}

if (isMainThread) await main();
else subscribers(workerData.subscribers);
