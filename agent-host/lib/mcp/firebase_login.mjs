import { readFileSync } from 'node:fs';
import { homedir } from 'node:os';
import path from 'node:path';

// The Firebase MCP server works with the sign-in its own CLI keeps on this
// computer: "firebase login" runs in a terminal (it needs one), and here we
// only look whether that sign-in is there. Its token is never read out.

/** The same rule as the page: a command line with firebase-tools that starts its "mcp" server. */
export function isFirebaseServer(server) {
  const args = Array.isArray(server?.args) ? server.args.filter((arg) => typeof arg === 'string') : [];
  const line = [typeof server?.command === 'string' ? server.command : '', ...args].join(' ');
  return /\bfirebase-tools\b/.test(line) && args.includes('mcp');
}

function configstoreFile(env) {
  const configHome = env.XDG_CONFIG_HOME || path.join(env.HOME || homedir(), '.config');
  return path.join(configHome, 'configstore', 'firebase-tools.json');
}

/** Whether the firebase CLI holds a sign-in here: its configstore names a refresh token. */
export function firebaseCliSignedIn(env = process.env) {
  try {
    const stored = JSON.parse(readFileSync(configstoreFile(env), 'utf8'));
    const token = stored?.tokens?.refresh_token;
    return typeof token === 'string' && token.length > 0;
  } catch {
    return false;
  }
}
