import { mkdir, readdir, readFile, realpath, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { sleep, throwIfAborted } from '../abort.mjs';
import { EVENT } from '../events.mjs';
import { offlineOfficeAnswer, officeJobOf } from './office_answer.mjs';
import { solidPng } from './solid_png.mjs';

// The built-in deterministic provider. It plays a script from the host
// settings ("scripted": {"turns": [...], "login": {...}}) and emits the same
// events a real agent run does, so the whole road can be exercised offline.
//
// A turn: {"match": text found in the message, or a list of texts all found
// in it (absent: any), "steps": [...]}. The first turn that matches plays.
// Steps: {"say": text} {"think": text} {"activity": label}
//        {"tool": "list_files" | "read_file" | "write_file", "args": {...}}
//        {"tool": "edit_file", "args": {"path", "old", "new"}} (the one place
//        of "old" replaced, as coding agents edit a file)
//        {"tool": "checkpoint_document"} (a document run's checkpoint)
//        {"stream": text} (said as it stands, no placeholders filled)
//        {"ask": request} {"sleep": ms} {"fail": text} {"final": text}
//        {"final": {"json": template}} (a JSON answer built from the message,
//        when the message is JSON: "{{input.a.b}}" stands for that value,
//        {"$each": "input.list", "$as": template} makes one entry per item,
//        read in it as "{{item.x}}")
//        {"image": {"prompt", "width", "height", "rgb": [r, g, b]}} (an image
//        generation tool call and the PNG it made; {"image": {"fail": text}}
//        a generation that failed)
//        {"readSources": "input.a.b"} (the memory sources the agent reads:
//        the ids of the entries of that list of a JSON message)
//        {"mcp": {"server": id or slug, "tool": name, "args": {...}}} (a tool
//        of one of the run's MCP servers; its text result is available as
//        {{mcp.text}})
// Texts may use {{answer.action}}, {{answers.<id>}} and {{content.<name>}} from
// the latest answer to an "ask"; a tool's args may use {{input.a.b}} of a JSON
// message.

const CHUNK = 24;

export function createScriptedProvider(settings = {}) {
  const script = settings.scripted ?? {};
  return {
    id: 'scripted',
    name: 'Agente dimostrativo',
    kind: 'builtin',
    installed: () => true,
    authentication: () => ({ authenticated: true, authLabel: 'Integrato', viaFile: false }),
    cli: async () => null,
    // It plays MCP tool calls of the run's servers ("mcp" steps) like any agent.
    capabilities: { mcp: true },
    models: () => [{ id: 'scripted', name: 'Script locale' }],
    logout: async () => {
      throw new Error('L’agente dimostrativo non richiede un accesso.');
    },
    run: (input, turn) => runScript(script, input, turn),
    login: (flow) => scriptedLogin(script.login, flow),
  };
}

// Without a matching turn a persona office job gets the built-in office
// answer, and any other message an echo of its first line.
function chooseTurn(script, message) {
  const turns = Array.isArray(script.turns) ? script.turns : [];
  const found = turns.find((turn) => matches(turn.match, message));
  if (found) return found;
  const job = officeJobOf(message);
  if (job) return { steps: [{ stream: offlineOfficeAnswer(job) }] };
  const firstLine = message.split('\n').find((line) => line.trim()) ?? '';
  return { steps: [{ say: `Ricevuto: ${firstLine.trim()}` }] };
}

function matches(match, message) {
  if (typeof match === 'string') return message.includes(match);
  if (Array.isArray(match)) return match.every((text) => message.includes(String(text)));
  return true;
}

function fillTemplate(text, lastAnswer) {
  return String(text).replace(/\{\{\s*([\w.-]+)\s*\}\}/g, (_, name) => {
    const [head, key] = name.split('.');
    const answer = lastAnswer ?? {};
    const value =
      head === 'answer'
        ? answer[key]
        : head === 'answers'
          ? answer.answers?.[key]
          : head === 'content'
            ? answer.content?.[key]
            : head === 'mcp'
              ? answer.mcp?.[key]
              : undefined;
    return value === undefined || value === null ? '' : String(value);
  });
}

function parsedMessage(message) {
  try {
    return JSON.parse(message);
  } catch {
    return null;
  }
}

function valueAt(scope, dotted) {
  return String(dotted)
    .split('.')
    .reduce((value, key) => (value === null || value === undefined ? undefined : value[key]), scope);
}

// A JSON template filled from the scope: a string that is one placeholder
// becomes that value itself, placeholders inside a longer text its text.
function fillJson(template, scope) {
  if (typeof template === 'string') {
    const whole = /^\{\{\s*([\w.-]+)\s*\}\}$/.exec(template);
    if (whole) return valueAt(scope, whole[1]) ?? null;
    return template.replace(/\{\{\s*([\w.-]+)\s*\}\}/g, (_, name) => {
      const value = valueAt(scope, name);
      return value === undefined || value === null ? '' : typeof value === 'string' ? value : JSON.stringify(value);
    });
  }
  if (Array.isArray(template)) return template.map((entry) => fillJson(entry, scope));
  if (template === null || typeof template !== 'object') return template;
  if ('$each' in template) {
    const list = valueAt(scope, template.$each);
    return (Array.isArray(list) ? list : []).map((item) => fillJson(template.$as, { ...scope, item }));
  }
  return Object.fromEntries(Object.entries(template).map(([key, value]) => [key, fillJson(value, scope)]));
}

// Only the {{input.*}} placeholders of a tool's args, so the other texts stay as written.
function fillInputs(args, input) {
  if (typeof args === 'string') {
    return args.replace(/\{\{\s*input\.([\w.-]+)\s*\}\}/g, (_, name) => {
      const value = valueAt(input, name);
      return value === undefined || value === null ? '' : typeof value === 'string' ? value : JSON.stringify(value);
    });
  }
  if (Array.isArray(args)) return args.map((entry) => fillInputs(entry, input));
  if (args === null || typeof args !== 'object') return args;
  return Object.fromEntries(Object.entries(args).map(([key, value]) => [key, fillInputs(value, input)]));
}

async function runScript(script, input, turn) {
  const message = typeof input.message === 'string' ? input.message : '';
  const { steps = [] } = chooseTurn(script, message);
  let said = '';
  let final = null;
  let lastAnswer = null;
  let toolCount = 0;
  turn.emit({ type: EVENT.messageStart });
  for (const step of steps) {
    throwIfAborted(turn.signal);
    if ('say' in step || 'stream' in step) {
      // A built-in text ("stream") is said as it stands, never filled as a template.
      const text = 'say' in step ? fillTemplate(step.say, lastAnswer) : String(step.stream);
      for (let at = 0; at < text.length; at += CHUNK) {
        turn.emit({ type: EVENT.textDelta, text: text.slice(at, at + CHUNK) });
      }
      said += text;
    } else if ('think' in step) {
      turn.emit({ type: EVENT.thinkingDelta, text: fillTemplate(step.think, lastAnswer), toolCallId: null });
    } else if ('activity' in step) {
      turn.emit({ type: EVENT.activity, label: step.activity });
      turn.emit({
        type: EVENT.activityEnd,
        toolCallId: null,
        toolName: step.activity,
        args: {},
        isError: false,
        result: null,
        label: step.activity,
        detail: null,
      });
    } else if ('tool' in step) {
      toolCount += 1;
      const args = fillInputs(step.args ?? {}, parsedMessage(message));
      await runTool({ ...step, args }, `tool-${toolCount}`, input, turn);
    } else if ('image' in step) {
      toolCount += 1;
      generateImage(step.image ?? {}, `tool-${toolCount}`, turn);
    } else if ('readSources' in step) {
      const list = valueAt({ input: parsedMessage(message) }, step.readSources);
      const sourceIds = (Array.isArray(list) ? list : [])
        .map((entry) => (typeof entry === 'string' ? entry : entry?.id))
        .filter((id) => typeof id === 'string');
      turn.emit({ type: EVENT.memorySources, result: { sourceIds } });
    } else if ('mcp' in step) {
      toolCount += 1;
      lastAnswer = { ...(lastAnswer ?? {}), mcp: await runMcpTool(step.mcp, `tool-${toolCount}`, turn) };
    } else if ('ask' in step) {
      lastAnswer = await turn.ask(step.ask);
    } else if ('sleep' in step) {
      await sleep(Number(step.sleep) || 0, turn.signal);
    } else if ('fail' in step) {
      throw new Error(fillTemplate(step.fail, lastAnswer));
    } else if ('final' in step) {
      final =
        step.final !== null && typeof step.final === 'object'
          ? JSON.stringify(fillJson(step.final.json, { input: parsedMessage(message) }))
          : fillTemplate(step.final, lastAnswer);
    }
  }
  const text = final ?? said;
  return { text, usage: { inputTokens: message.length, outputTokens: text.length } };
}

// An image generation as a coding agent's image tool reports it: the tool's
// start, the image (or the failure), the tool's end.
function generateImage(image, toolCallId, turn) {
  const prompt = String(image.prompt ?? '');
  const args = { prompt };
  turn.emit({ type: EVENT.toolExecutionStart, toolCallId, toolName: 'image_generation', args });
  if (image.fail !== undefined) {
    turn.emit({ type: EVENT.generatedImage, toolCallId, isError: true, text: String(image.fail) });
  } else {
    const rgb = Array.isArray(image.rgb) ? image.rgb.map((value) => Number(value) & 0xff) : [200, 120, 60];
    const png = solidPng(Number(image.width) || 64, Number(image.height) || 48, rgb);
    const result = { mimeType: 'image/png', data: png.toString('base64'), fileName: `${toolCallId}.png`, prompt };
    turn.emit({ type: EVENT.generatedImage, toolCallId, isError: false, result });
  }
  const end = { isError: image.fail !== undefined, result: null, label: 'image_generation', detail: null };
  turn.emit({ type: EVENT.toolExecutionEnd, toolCallId, toolName: 'image_generation', args, ...end });
}

// "ls" and "read" are the names coding agents give the same two reads.
const TOOLS = {
  list_files: listFiles,
  read_file: readTextFile,
  write_file: writeTextFile,
  edit_file: editTextFile,
  ls: listFiles,
  read: readTextFile,
};

// One tool call as the events show it: its start, then its end with the
// result, or the failure's text as an error result.
async function reportTool(turn, toolCallId, toolName, args, perform) {
  turn.emit({ type: EVENT.toolExecutionStart, toolCallId, toolName, args });
  let outcome;
  try {
    outcome = await perform();
  } catch (error) {
    outcome = { result: error.message, isError: true };
  }
  turn.emit({ type: EVENT.toolExecutionEnd, toolCallId, toolName, args, ...outcome, label: toolName, detail: null });
  return outcome;
}

// An Ask turn answers without changing anything: its tools only read.
const WRITING_TOOLS = new Set(['write_file', 'edit_file']);

function runTool(step, toolCallId, input, turn) {
  const toolName = step.tool;
  return reportTool(turn, toolCallId, toolName, step.args ?? {}, async () => {
    if (toolName === 'checkpoint_document') {
      const { path: documentPath, hash } = await turn.checkpointDocument(toolCallId);
      return { result: `Checkpoint di ${documentPath} (${hash})`, isError: false };
    }
    const tool = TOOLS[toolName];
    if (!tool) throw new Error(`Strumento sconosciuto: ${toolName}`);
    if (input.mode === 'ask' && WRITING_TOOLS.has(toolName)) {
      throw new Error('In modalità Ask l’agente non modifica file.');
    }
    return { result: await tool(input.cwd, step.args ?? {}), isError: false };
  });
}

// A tool of one of the run's MCP servers, reported like any other tool.
async function runMcpTool(call, toolCallId, turn) {
  const toolName = `mcp:${call?.server}/${call?.tool}`;
  const { result, isError } = await reportTool(turn, toolCallId, toolName, call?.args ?? {}, async () => {
    const client = await turn.mcp.client(String(call?.server ?? ''));
    const answer = await client.callTool(String(call?.tool ?? ''), call?.args ?? {});
    return { result: answer, isError: answer?.isError === true };
  });
  const text = Array.isArray(result?.content)
    ? result.content
        .filter((part) => part?.type === 'text')
        .map((part) => part.text)
        .join('\n')
    : String(result ?? '');
  return { text, isError: String(isError) };
}

// Tools may only look inside the run's folder.
async function insideFolder(cwd, relative = '.') {
  if (typeof cwd !== 'string' || !cwd) throw new Error('La cartella del run non è impostata.');
  const root = await realpath(cwd);
  const target = await realpath(path.resolve(root, String(relative)));
  if (target !== root && !target.startsWith(root + path.sep)) {
    throw new Error('Percorso fuori dalla cartella del run.');
  }
  return target;
}

// The file need not exist yet: its folder is made inside the run's folder
// and checked there before anything is written.
async function writeTextFile(cwd, args) {
  const root = await insideFolder(cwd);
  const target = path.resolve(root, String(args.path ?? ''));
  if (!target.startsWith(root + path.sep)) throw new Error('Percorso fuori dalla cartella del run.');
  const relativeFolder = path.relative(root, path.dirname(target));
  await mkdir(path.dirname(target), { recursive: true });
  const folder = await insideFolder(root, relativeFolder || '.');
  const file = path.join(folder, path.basename(target));
  await writeFile(file, String(args.content ?? ''));
  return `Scritto ${path.relative(root, file)}`;
}

async function editTextFile(cwd, args) {
  const file = await insideFolder(cwd, args.path);
  const text = await readFile(file, 'utf8');
  const old = String(args.old ?? '');
  const at = old ? text.indexOf(old) : -1;
  if (at < 0 || text.indexOf(old, at + 1) >= 0) throw new Error('Testo da sostituire non trovato una volta sola.');
  await writeFile(file, text.slice(0, at) + String(args.new ?? '') + text.slice(at + old.length));
  return `Modificato ${path.relative(await realpath(cwd), file)}`;
}

async function listFiles(cwd, args) {
  const folder = await insideFolder(cwd, args.path);
  const entries = await readdir(folder, { withFileTypes: true });
  return entries.map((entry) => (entry.isDirectory() ? `${entry.name}/` : entry.name)).sort();
}

async function readTextFile(cwd, args) {
  const file = await insideFolder(cwd, args.path);
  const info = await stat(file);
  if (info.size > 256 * 1024) throw new Error('File troppo grande.');
  return readFile(file, 'utf8');
}

// Login: with "login": {"url", "code"} it announces the address and waits
// for the code through loginInput; without it, it succeeds at once.
async function scriptedLogin(login, flow) {
  if (!login) return;
  if (login.url) flow.emit({ type: EVENT.loginUrl, url: login.url, text: 'Apri l’indirizzo per accedere.' });
  if (login.code === undefined) return;
  flow.emit({ type: EVENT.loginOutput, text: 'Inserisci il codice di accesso.' });
  const value = await flow.nextInput();
  if (value.trim() !== String(login.code)) throw new Error('Codice di accesso non valido.');
  flow.emit({ type: EVENT.loginOutput, text: 'Accesso completato.' });
}
