#!/usr/bin/env node
// The agent host as the desktop application runs it: requests on standard
// input, replies and events on standard output, diagnostics on standard error.
import { createInterface } from 'node:readline';

import { createHost } from './lib/host.mjs';
import { handleRequestLine } from './lib/line_protocol.mjs';

const write = (message) => process.stdout.write(`${JSON.stringify(message)}\n`);
// The application is gone: nothing left to answer.
process.stdout.on('error', () => process.exit(0));

const host = createHost({ emit: (payload) => write({ type: 'event', payload }) });
const lines = createInterface({ input: process.stdin, crlfDelay: Infinity });
lines.on('line', (line) => {
  handleRequestLine(line, host, write);
});
lines.on('close', () => {
  host.shutdown();
  setTimeout(() => process.exit(0), 100).unref();
});
// Asked to stop (the application quits, or sweeps an orphan): end the runs
// and their tools' process groups on the way out.
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    host.shutdown();
    process.exit(0);
  });
}
