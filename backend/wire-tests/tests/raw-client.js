import { connect } from 'node:net';
import ws from 'ws';

const address = () => {
  const { hostname, port } = new URL(process.env.PLINTHWICK_BACKEND_URL);
  return { host: hostname, port: Number(port) };
};

// Sends bytes as they are (no client library to clean them first) and
// resolves with the answer: status, headers and the parsed JSON body.
export function rawRequest(bytes, { base = address() } = {}) {
  return new Promise((resolve, reject) => {
    const socket = connect(base);
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('close', () => resolve(parseAnswer(Buffer.concat(chunks))));
    socket.on('connect', () => socket.end(bytes));
  });
}

export function parseAnswer(buffer) {
  const text = buffer.toString('latin1');
  const split = text.indexOf('\r\n\r\n');
  if (split < 0) return { status: 0, headers: {}, body: null, raw: text };
  const [statusLine, ...lines] = text.slice(0, split).split('\r\n');
  const headers = Object.fromEntries(lines.map((line) => {
    const colon = line.indexOf(':');
    return [line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim()];
  }));
  const bodyText = buffer.subarray(Buffer.byteLength(text.slice(0, split + 4), 'latin1')).toString('utf8');
  let body = null;
  try { body = JSON.parse(bodyText); } catch { body = bodyText; }
  return { status: Number(statusLine.split(' ')[1]), headers, body, raw: text };
}

// One HTTP/1.1 request with Connection: close; `head` and `body` are Buffers
// or strings (latin1, so any byte can be written).
export function httpBytes(method, target, { headers = {}, body = '' } = {}) {
  const payload = Buffer.isBuffer(body) ? body : Buffer.from(body, 'latin1');
  const base = address();
  const lines = [`${method} ${target} HTTP/1.1`, `Host: ${base.host}:${base.port}`, 'Connection: close',
    `Content-Length: ${payload.length}`, ...Object.entries(headers).map(([name, value]) => `${name}: ${value}`)];
  return Buffer.concat([Buffer.from(`${lines.join('\r\n')}\r\n\r\n`, 'latin1'), payload]);
}

// A realtime socket speaking the 2.0.0 serializer; `next()` resolves with
// the next frame the server sends (text frames parsed), or with
// {closed: code} once it closed. `url` names another server than the suite's.
export function realtimeSocket(key, { url = process.env.PLINTHWICK_BACKEND_URL } = {}) {
  const base = url.replace('http', 'ws');
  const socket = new ws(`${base}/realtime/v1/websocket?apikey=${key}&vsn=2.0.0`);
  const frames = [];
  const waiting = [];
  const deliver = (frame) => (waiting.length ? waiting.shift()(frame) : frames.push(frame));
  socket.on('message', (data, binary) => deliver(binary ? { binary: data } : JSON.parse(data.toString())));
  socket.on('close', (code) => deliver({ closed: code }));
  socket.on('error', () => {});
  const opened = new Promise((resolve, reject) => {
    socket.on('open', resolve);
    socket.on('unexpected-response', (request, response) => reject(new Error(`upgrade refused: ${response.statusCode}`)));
  });
  return {
    socket,
    opened,
    next: (ms = 5000) => (frames.length ? Promise.resolve(frames.shift()) : new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no frame from the server')), ms);
      waiting.push((frame) => { clearTimeout(timer); resolve(frame); });
    })),
    send: (frame) => socket.send(Array.isArray(frame) ? JSON.stringify(frame) : frame),
    close: () => socket.close(),
  };
}

// A kind 3 (user broadcast push) binary frame with the given header fields.
export function broadcastFrame({ joinRef = '1', ref = '2', topic, event = 'e', payload = '{}' }) {
  const parts = [joinRef, ref, topic, event].map((part) => (Buffer.isBuffer(part) ? part : Buffer.from(part)));
  return Buffer.concat([
    Buffer.from([3, ...parts.map((part) => part.length), 0, 1]),
    ...parts,
    Buffer.from(payload),
  ]);
}
