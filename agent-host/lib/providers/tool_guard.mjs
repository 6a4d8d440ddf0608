// Runs one coding-agent tool for the host and ends its whole process group
// when the host is gone. The host keeps file descriptor 3 open for as long as
// it lives; its end (even a kill that gives it no chance to clean up) closes
// it, and then nothing the tool started may go on running.
// Usage: node tool_guard.mjs <tool> [args...]; standard streams are the tool's.
import { spawn } from 'node:child_process';
import { Socket } from 'node:net';

const [binary, ...args] = process.argv.slice(2);
const tool = spawn(binary, args, { stdio: 'inherit' });
const endGroup = () => process.kill(-process.pid, 'SIGKILL');

const lifeline = new Socket({ fd: 3, readable: true, writable: false });
lifeline.on('data', () => {});
lifeline.on('end', endGroup);
lifeline.on('close', endGroup);
lifeline.on('error', endGroup);

tool.on('error', (error) => {
  process.stderr.write(`${binary}: ${error.message}\n`);
  process.exit(127);
});
tool.on('exit', (code, signal) => process.exit(code ?? (signal ? 128 : 1)));
