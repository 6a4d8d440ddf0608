import { readFileSync } from 'node:fs';
import { homedir } from 'node:os';
import path from 'node:path';

// The host's own settings: <product folder>/pi/agent-host.json, or the file
// named by PLINTHWICK_AGENT_HOST_SETTINGS. A missing or broken file means defaults.

export function productDir(env = process.env) {
  if (env.PLINTHWICK_HOME) return env.PLINTHWICK_HOME;
  return path.join(env.HOME || homedir(), '.plinthwick');
}

export function settingsFile(env = process.env) {
  return env.PLINTHWICK_AGENT_HOST_SETTINGS || path.join(productDir(env), 'pi', 'agent-host.json');
}

export function loadSettings(env = process.env) {
  try {
    const parsed = JSON.parse(readFileSync(settingsFile(env), 'utf8'));
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}
