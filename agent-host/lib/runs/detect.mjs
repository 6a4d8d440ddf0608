import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';

// The commands that can start a project, found in its own files. Each one is
// a fixed program with arguments taken from the file's names (a script, a
// target), never a shell line: starting a run only ever picks one of these.

/**
 * @typedef {{ display: string, kind: string, file: string, argv: string[] }} RunCommand
 */

// Names that usually start the project's application, in order of preference.
const PREFERRED_SCRIPTS = ['dev', 'start', 'serve', 'develop', 'preview', 'watch'];
const PREFERRED_TARGETS = ['run', 'dev', 'start', 'serve', 'up'];
const MAKEFILES = ['GNUmakefile', 'makefile', 'Makefile'];
const COMPOSE_FILES = ['compose.yaml', 'compose.yml', 'docker-compose.yaml', 'docker-compose.yml'];
// A script or target name that is a plain word: it can neither be read as an
// option nor smuggle anything into the command line shown to the user.
const PLAIN_NAME = /^[A-Za-z0-9_][A-Za-z0-9_.:/-]*$/;
// "name:" at the start of a line, but not a variable assignment ("name := x").
const MAKE_TARGET = /^([^\s:=#]+(?:\s+[^\s:=#]+)*)\s*:(?![:=])/;

/** @param {string} file */
async function readText(file) {
  try {
    return await readFile(file, 'utf8');
  } catch {
    return null;
  }
}

/** @param {Set<string>} names */
function packageManager(names) {
  if (names.has('pnpm-lock.yaml')) return 'pnpm';
  if (names.has('yarn.lock')) return 'yarn';
  if (names.has('bun.lockb') || names.has('bun.lock')) return 'bun';
  return 'npm';
}

/**
 * @param {string[]} names
 * @param {string[]} preferred
 * @returns {{ first: string[], rest: string[] }}
 */
function byPreference(names, preferred) {
  const first = preferred.filter((name) => names.includes(name));
  return { first, rest: names.filter((name) => !first.includes(name)) };
}

/** @param {string} tool @param {string[]} args @param {string} kind @param {string} file @returns {RunCommand} */
function command(tool, args, kind, file) {
  return { display: [tool, ...args].join(' '), kind, file, argv: [tool, ...args] };
}

/** The package.json of the folder, read; null when there is none or it is not JSON. @param {string} folder */
async function packageJson(folder) {
  const text = await readText(path.join(folder, 'package.json'));
  if (text === null) return null;
  try {
    const parsed = JSON.parse(text);
    return parsed && typeof parsed === 'object' ? parsed : null;
  } catch {
    return null;
  }
}

/** @param {string} folder @param {Set<string>} names */
async function packageScripts(folder, names) {
  const scripts = names.has('package.json') ? (await packageJson(folder))?.scripts : null;
  if (!scripts || typeof scripts !== 'object') return { first: [], rest: [] };
  const tool = packageManager(names);
  const found = Object.keys(scripts).filter((name) => typeof scripts[name] === 'string' && PLAIN_NAME.test(name));
  const toCommand = (/** @type {string} */ name) => command(tool, ['run', name], 'package-script', 'package.json');
  const { first, rest } = byPreference(found, PREFERRED_SCRIPTS);
  return { first: first.map(toCommand), rest: rest.map(toCommand) };
}

/** The targets a makefile names, special ones (".PHONY") and patterns left out. @param {string} text */
export function makeTargets(text) {
  const targets = [];
  for (const line of text.split('\n')) {
    const match = MAKE_TARGET.exec(line);
    if (!match) continue;
    for (const name of match[1].split(/\s+/)) {
      if (PLAIN_NAME.test(name) && !name.includes('%') && !targets.includes(name)) targets.push(name);
    }
  }
  return targets;
}

/** @param {string} folder @param {Set<string>} names */
async function makefileTargets(folder, names) {
  // make reads the first of these that exists, so only that one counts.
  const file = MAKEFILES.find((name) => names.has(name));
  const text = file ? await readText(path.join(folder, file)) : null;
  if (!file || text === null) return { first: [], rest: [] };
  const toCommand = (/** @type {string} */ name) => command('make', [name], 'make-target', file);
  const { first, rest } = byPreference(makeTargets(text), PREFERRED_TARGETS);
  return { first: first.map(toCommand), rest: rest.map(toCommand) };
}

/** Single commands that a project's marker file implies. @param {Set<string>} names */
function markerCommands(names) {
  const found = [];
  const compose = COMPOSE_FILES.find((name) => names.has(name));
  if (compose) found.push(command('docker', ['compose', 'up'], 'compose', compose));
  if (names.has('Cargo.toml')) found.push(command('cargo', ['run'], 'cargo', 'Cargo.toml'));
  if (names.has('manage.py')) found.push(command('python3', ['manage.py', 'runserver'], 'django', 'manage.py'));
  if (names.has('go.mod')) found.push(command('go', ['run', '.'], 'go', 'go.mod'));
  return found;
}

/**
 * The run commands of the project in `folder`, the likeliest first: the
 * package's start scripts, the makefile's start targets, compose and the
 * other marker files, then every other script and target.
 * @param {string} folder
 * @returns {Promise<RunCommand[]>}
 */
export async function detectRunCommands(folder) {
  const names = new Set(await readdir(folder));
  const scripts = await packageScripts(folder, names);
  const targets = await makefileTargets(folder, names);
  return [...scripts.first, ...targets.first, ...markerCommands(names), ...scripts.rest, ...targets.rest];
}

/** @param {any} value */
const declaresAny = (value) => value !== null && typeof value === 'object' && Object.keys(value).length > 0;

/**
 * What has to run before a package script can: the package manager's install
 * when the package declares dependencies and none are installed yet (a fresh
 * clone, a new worktree). Null when nothing has to.
 * @param {string} folder @param {RunCommand} command
 * @returns {Promise<RunCommand | null>}
 */
export async function installCommand(folder, command) {
  if (command.kind !== 'package-script') return null;
  const names = new Set(await readdir(folder));
  if (names.has('node_modules')) return null;
  const manifest = await packageJson(folder);
  if (!declaresAny(manifest?.dependencies) && !declaresAny(manifest?.devDependencies)) return null;
  return {
    display: `${command.argv[0]} install`,
    kind: 'install',
    file: 'package.json',
    argv: [command.argv[0], 'install'],
  };
}
