import { execFile } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { accessSync, chmodSync, constants, existsSync, mkdirSync, rmSync, statSync } from 'node:fs';
import { homedir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { AbortedError } from '../abort.mjs';
import { EVENT } from '../events.mjs';
import { writePrivateJson } from '../private_file.mjs';
import { productDir } from '../settings.mjs';
import { assistantStream, codexStream } from './streams.mjs';
import { spawnTool, stopGroupOnAbort } from './tool_process.mjs';

// Adapters for coding-agent command-line tools installed on this computer,
// driven in their non-interactive JSON-streaming modes. The prompt goes on
// standard input, never on the command line where other users could read it.
// Install and login commands are fixed here: the web UI types them into the
// user's terminal, so they must never come from anything editable.

const CLI_TOOLS = [
  {
    id: 'claude',
    name: 'Claude Code',
    binary: 'claude',
    runArgs: (input, readOnly) => [
      '-p',
      '--output-format',
      'stream-json',
      '--verbose',
      ...readOnly,
      ...modelArgs(input),
    ],
    // Plan mode: reads and searches, no edits and no commands that change anything.
    readOnlyArgs: ['--permission-mode', 'plan'],
    // The run's MCP servers, and only those: not the ones of the user's own configuration.
    mcpArgs: (file) => ['--mcp-config', file, '--strict-mcp-config'],
    stream: assistantStream('Claude Code'),
    loginArgs: ['setup-token'],
    logoutArgs: null,
    authEnv: ['ANTHROPIC_API_KEY', 'CLAUDE_CODE_OAUTH_TOKEN'],
    authFiles: ['.claude/.credentials.json'],
    installCommand: 'npm install -g @anthropic-ai/claude-code',
    loginCommand: 'claude setup-token',
    installUrl: 'https://docs.anthropic.com/claude-code',
  },
  {
    id: 'codex',
    name: 'Codex',
    binary: 'codex',
    runArgs: (input, readOnly) => ['exec', '--json', '--skip-git-repo-check', ...readOnly, ...modelArgs(input), '-'],
    readOnlyArgs: ['--sandbox', 'read-only'],
    stream: codexStream('Codex'),
    loginArgs: ['login'],
    logoutArgs: ['logout'],
    authEnv: ['OPENAI_API_KEY'],
    authFiles: ['.codex/auth.json'],
    installCommand: 'npm install -g @openai/codex',
    loginCommand: 'codex login',
    installUrl: 'https://github.com/openai/codex',
  },
  {
    id: 'cursor',
    name: 'Cursor',
    binary: 'cursor-agent',
    runArgs: (input) => ['-p', '--output-format', 'stream-json', ...modelArgs(input)],
    stream: assistantStream('Cursor'),
    loginArgs: ['login'],
    logoutArgs: ['logout'],
    authEnv: ['CURSOR_API_KEY'],
    authFiles: ['.cursor/cli-config.json', '.config/cursor/auth.json'],
    installCommand: 'curl https://cursor.com/install -fsS | bash',
    loginCommand: 'cursor-agent login',
    installUrl: 'https://cursor.com/cli',
  },
];

const VERSION_TIMEOUT_MS = 2000;
const LOGOUT_TIMEOUT_MS = 15000;
const STDERR_TAIL = 4096;

// An Ask turn answers without changing anything: where the tool has a
// read-only mode of its own, the turn runs in it, not on the prompt's word.
// A tool without such a mode (none given) has only the prompt's rules.
function readOnly(input, args = []) {
  return input.mode === 'ask' ? args : [];
}

function modelArgs(input) {
  return typeof input.model === 'string' && input.model && input.model !== 'default' ? ['--model', input.model] : [];
}

export function findOnPath(binary, searchPath = process.env.PATH ?? '') {
  for (const folder of searchPath.split(':')) {
    if (!folder) continue;
    const candidate = path.join(folder, binary);
    try {
      accessSync(candidate, constants.X_OK);
      if (statSync(candidate).isFile()) return candidate;
    } catch {
      // not here
    }
  }
  return null;
}

// Runs a short command of the tool; its trimmed output, or null.
export function runBriefly(binary, args, timeout) {
  return new Promise((resolve) => {
    execFile(binary, args, { timeout, killSignal: 'SIGKILL', maxBuffer: 64 * 1024 }, (error, stdout, stderr) => {
      resolve(
        error ? { ok: false, text: `${stderr || ''}`.trim() || error.message } : { ok: true, text: `${stdout}`.trim() },
      );
    });
  });
}

export function createCliProviders({ log, env = process.env, credentials }) {
  return CLI_TOOLS.map((tool) => createCliProvider(tool, { log, env, credentials }));
}

// Where the tools look for their owner's login: the API key variables, and
// the home and configuration folders (their credential files).
const OWNER_LOGIN_ENV = new Set(CLI_TOOLS.flatMap((tool) => tool.authEnv));

// A teammate's run signs in only with what is kept for teammates, in a home
// folder of its own: never with this computer owner's logins or API keys.
function teammateEnvironment(tool, signIn, env) {
  if (!signIn) throw new Error(`${tool.name} non ha un accesso per i run dei membri del team su questo computer.`);
  mkdirSync(signIn.home, { recursive: true, mode: 0o700 });
  chmodSync(signIn.home, 0o700);
  const kept = Object.entries(env).filter(
    ([name]) => !OWNER_LOGIN_ENV.has(name) && (!name.startsWith('XDG_') || name === 'XDG_RUNTIME_DIR'),
  );
  return { ...Object.fromEntries(kept), HOME: signIn.home, ...signIn.env };
}

// The tool counts as signed in when its own credentials file exists or its
// API key is in the environment; the host never reads the secret itself.
function authenticationOf(tool, env) {
  if (tool.authEnv.some((name) => typeof env[name] === 'string' && env[name].trim())) {
    return { authenticated: true, authLabel: 'Chiave API dall’ambiente', viaFile: false };
  }
  const home = env.HOME || homedir();
  if (tool.authFiles.some((file) => existsSync(path.join(home, file)))) {
    return { authenticated: true, authLabel: 'Accesso eseguito', viaFile: true };
  }
  return { authenticated: false, authLabel: null, viaFile: false };
}

function createCliProvider(tool, { log, env, credentials }) {
  const binary = () => findOnPath(tool.binary, env.PATH ?? '');
  const requireBinary = () => {
    const found = binary();
    if (!found) throw new Error(`${tool.name} non è installato su questo computer.`);
    return found;
  };
  const versions = new Map();
  // One version probe per executable and modification time.
  const versionOf = async (found) => {
    const key = `${found}:${statSync(found).mtimeMs}`;
    if (!versions.has(key)) {
      versions.set(
        key,
        runBriefly(found, ['--version'], VERSION_TIMEOUT_MS).then((run) =>
          run.ok && run.text ? run.text.split('\n')[0] : null,
        ),
      );
    }
    return versions.get(key);
  };
  return {
    id: tool.id,
    name: tool.name,
    kind: 'cli',
    installed: () => binary() !== null,
    authentication: () =>
      binary() ? authenticationOf(tool, env) : { authenticated: false, authLabel: null, viaFile: false },
    async cli() {
      const found = binary();
      const auth = found ? authenticationOf(tool, env) : { viaFile: false };
      return {
        installed: found !== null,
        path: found,
        version: found ? await versionOf(found) : null,
        installCommand: tool.installCommand,
        loginCommand: tool.loginCommand,
        installUrl: tool.installUrl,
        canLogout: Boolean(tool.logoutArgs) && auth.viaFile,
        // Only a tool that is handed the run's MCP servers may be chosen for
        // work that needs them.
        supportsMcp: Boolean(tool.mcpArgs),
      };
    },
    models: () => [{ id: 'default', name: 'Predefinito' }],
    async logout() {
      if (!tool.logoutArgs)
        throw new Error(`${tool.name} non permette di uscire da qui: usa il suo comando nel terminale.`);
      const run = await runBriefly(requireBinary(), tool.logoutArgs, LOGOUT_TIMEOUT_MS);
      if (!run.ok) throw new Error(run.text || `${tool.name}: uscita non riuscita.`);
    },
    run: (input, turn) => {
      const found = requireBinary();
      const runEnv = turn.forTeammate ? teammateEnvironment(tool, credentials.teammateSignIn(tool.id), env) : env;
      const mcpFolder = path.join(productDir(env), 'pi', 'run-mcp');
      return runCli(tool, found, input, turn, { log, env: runEnv, mcpFolder });
    },
    login: (flow) => {
      if (!flow.remote) return loginCli(tool, requireBinary(), flow, env);
      const home = credentials.teammateLoginHome(tool.id);
      if (!home) throw new Error(`L’accesso per i run dei membri non è ancora disponibile per ${tool.name}.`);
      return loginCli(tool, requireBinary(), flow, teammateEnvironment(tool, { home, env: {} }, env));
    },
  };
}

function runFolder(cwd) {
  if (typeof cwd !== 'string' || !cwd) throw new Error('La cartella del run non è impostata.');
  try {
    if (statSync(cwd).isDirectory()) return cwd;
  } catch {
    // reported below
  }
  throw new Error(`Cartella del run non trovata: ${cwd}`);
}

function promptText(input) {
  const parts = [input.systemPrompt, input.message].filter((part) => typeof part === 'string' && part.trim());
  return parts.join('\n\n');
}

function exitOf(child) {
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('close', (code, signal) => resolve(code ?? (signal ? 128 : 1)));
  });
}

// The run's approved local MCP servers and its remote ones (with the sign-in
// kept here) in the tool's configuration form, in a file only this user can
// read (it holds their secrets), removed with the run; null when the tool
// takes no servers or the run has none.
async function writeMcpConfig(tool, turn, folder) {
  if (!tool.mcpArgs) return null;
  const launches = await turn.mcp.launches();
  const remotes = await turn.mcp.remotes();
  if (!launches.length && !remotes.length) return null;
  const mcpServers = {};
  // An account's server and a project's own may share a slug.
  const nameOf = (spec) => (spec.slug in mcpServers ? `${spec.slug}-${spec.id}` : spec.slug);
  for (const launch of launches) {
    mcpServers[nameOf(launch.spec)] = {
      type: 'stdio',
      command: launch.binary,
      args: launch.spec.args,
      env: launch.secrets,
    };
  }
  for (const remote of remotes) {
    mcpServers[nameOf(remote.spec)] = { type: 'http', url: remote.url, headers: remote.headers };
  }
  const file = path.join(folder, `${randomUUID()}.json`);
  writePrivateJson(file, { mcpServers });
  return file;
}

async function runCli(tool, binary, input, turn, { log, env, mcpFolder }) {
  const cwd = runFolder(input.cwd);
  const mcpConfig = await writeMcpConfig(tool, turn, mcpFolder);
  try {
    const args = [
      ...tool.runArgs(input, readOnly(input, tool.readOnlyArgs)),
      ...(mcpConfig ? tool.mcpArgs(mcpConfig) : []),
    ];
    return await runTool(tool, spawnTool(binary, args, { cwd, env }), input, turn, log);
  } finally {
    if (mcpConfig) rmSync(mcpConfig, { force: true });
  }
}

async function runTool(tool, child, input, turn, log) {
  const exited = exitOf(child);
  const release = stopGroupOnAbort(child, turn.signal);
  child.stdin.on('error', () => {});
  child.stdin.end(turn.redact(promptText(input)));
  const parser = tool.stream(turn);
  let stderrTail = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    stderrTail = (stderrTail + chunk).slice(-STDERR_TAIL);
  });
  const lines = createInterface({ input: child.stdout, crlfDelay: Infinity });
  lines.on('line', (line) => {
    let event;
    try {
      event = JSON.parse(line);
    } catch {
      return;
    }
    if (event && typeof event === 'object') {
      try {
        parser.line(event);
      } catch (error) {
        log(`${tool.name}: evento non interpretato (${error.message})`);
      }
    }
  });
  try {
    const code = await exited;
    if (turn.signal.aborted) throw new AbortedError(turn.signal.reason);
    return parser.finish(code, stderrTail);
  } finally {
    release();
  }
}

const URL_PATTERN = /https?:\/\/[^\s"'<>]+/;

async function loginCli(tool, binary, flow, env) {
  const child = spawnTool(binary, tool.loginArgs, { env });
  const exited = exitOf(child);
  const release = stopGroupOnAbort(child, flow.signal);
  child.stdin.on('error', () => {});
  const stopInput = flow.onInput((value) => child.stdin.write(`${value}\n`));
  const recent = [];
  for (const stream of [child.stdout, child.stderr]) {
    createInterface({ input: stream, crlfDelay: Infinity }).on('line', (raw) => {
      const text = raw.trim();
      if (!text) return;
      recent.push(text);
      if (recent.length > 4) recent.shift();
      const url = text.match(URL_PATTERN)?.[0];
      flow.emit(url ? { type: EVENT.loginUrl, url, text } : { type: EVENT.loginOutput, text });
    });
  }
  try {
    const code = await exited;
    if (flow.signal.aborted) throw new AbortedError('Accesso annullato.');
    if (code !== 0) throw new Error(recent.join('\n') || `${tool.name}: accesso non riuscito.`);
  } finally {
    stopInput();
    release();
  }
}
