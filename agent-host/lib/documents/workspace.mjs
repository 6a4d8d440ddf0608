import { createHash, randomUUID } from 'node:crypto';
import { lstat, mkdir, readFile, readdir, realpath, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { parseSkill } from '../skills.mjs';

// The document workspace: a project document file in the project folder
// (".plinthwick/documents/<kind>/<kind>.md") and its resources directory,
// prepared for an agent run or an edit, then captured and released. Files
// handed over go only inside the resources directory; their hashes are
// checked before anything is written. A local file that holds changes of
// its own (its hash is not the published one) is never overwritten.

const KINDS = new Set(['analysis', 'plan']);
const DOCUMENTS = '.plinthwick/documents';
const SKILL_SLUG = /^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$/;
const MAX_SKILL_BYTES = 256 * 1024;

export class DocumentWorkspaceError extends Error {
  /** @param {string} code @param {string} message */
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

/** @param {string} code @param {string} message @returns {never} */
const refuse = (code, message) => {
  throw new DocumentWorkspaceError(code, message);
};

/** @param {string | Uint8Array} content */
export const sha256Hex = (content) => createHash('sha256').update(content).digest('hex');

/** An absolute folder that exists, as its real path. @param {unknown} cwd */
async function projectFolder(cwd) {
  if (typeof cwd !== 'string' || !cwd || cwd.includes('\0') || !path.isAbsolute(cwd)) {
    return refuse('document-folder', 'Cartella del progetto non valida.');
  }
  const info = await stat(cwd).catch(() => null);
  if (!info?.isDirectory()) refuse('document-folder', 'Cartella del progetto non disponibile.');
  return realpath(cwd);
}

/** The kind named by a document path, which must be exactly the kind's file. @param {unknown} documentPath */
function kindOfPath(documentPath) {
  const match =
    typeof documentPath === 'string' ? /^\.plinthwick\/documents\/([a-z]+)\/([a-z]+)\.md$/.exec(documentPath) : null;
  if (!match || match[1] !== match[2] || !KINDS.has(match[1]))
    return refuse('document-kind', 'Documento non consentito.');
  return match[1];
}

/** Makes a folder under the project folder and checks no link leads it elsewhere. */
async function ensureInside(root, relative) {
  const folder = path.join(root, relative);
  await mkdir(folder, { recursive: true });
  if ((await realpath(folder)) !== folder) refuse('document-path', 'Percorso documentale non consentito.');
  return folder;
}

/** The parts of a relative path that stays where it is put. @param {string} relative */
function checkedParts(relative) {
  const parts = relative.split('/');
  if (!relative || parts.some((part) => !part || part === '.' || part === '..' || part.includes('\0'))) {
    refuse('document-path', 'Percorso documentale non consentito.');
  }
  return parts;
}

/** Writes a file at a path inside `folder`, never through a link. */
async function writeInside(folder, relative, bytes) {
  const parts = checkedParts(relative);
  const target = path.join(folder, ...parts);
  await ensureInside(folder, parts.slice(0, -1).join('/'));
  const existing = await lstat(target).catch(() => null);
  if (existing && !existing.isFile()) refuse('document-path', 'Percorso documentale non consentito.');
  await writeFile(target, bytes);
}

function decodedFile(file, resourcesPrefix) {
  const { path: filePath, data, hash } = file ?? {};
  if (typeof filePath !== 'string' || !filePath.startsWith(resourcesPrefix) || typeof data !== 'string') {
    refuse('document-path', 'Percorso documentale non consentito.');
  }
  const bytes = Buffer.from(data, 'base64');
  if (sha256Hex(bytes) !== hash) refuse('document-hash', `Hash del file ${filePath} non valido.`);
  const relative = filePath.slice(resourcesPrefix.length);
  checkedParts(relative);
  return { relative, bytes };
}

export class DocumentWorkspaces {
  constructor() {
    /** @type {Map<string, { file: string, documentPath: string }>} */
    this.open = new Map();
  }

  /** @param {any} input */
  async call(input) {
    switch (input?.action) {
      case 'prepare':
        return this.prepare(input);
      case 'capture':
        return this.capture(input);
      case 'release':
        return this.release(input);
      case 'skills':
        return projectSkills(input);
      default:
        return refuse('document-action', `Operazione documentale sconosciuta: ${String(input?.action)}`);
    }
  }

  async prepare({ cwd, documentPath, seed, publishedHash, manifest, files }) {
    const root = await projectFolder(cwd);
    const kind = kindOfPath(documentPath);
    if (typeof seed !== 'string') refuse('document-seed', 'Testo iniziale del documento mancante.');
    const resourcesPrefix = `${DOCUMENTS}/${kind}/resources/`;
    const decoded = (Array.isArray(files) ? files : []).map((file) => decodedFile(file, resourcesPrefix));
    const resources = await ensureInside(root, resourcesPrefix.slice(0, -1));
    for (const { relative, bytes } of decoded) await writeInside(resources, relative, bytes);
    if (manifest !== undefined) {
      await writeInside(resources, 'manifest.json', `${JSON.stringify(manifest, null, 2)}\n`);
    }
    const file = path.join(root, documentPath);
    const info = await lstat(file).catch(() => null);
    if (info && !info.isFile()) refuse('document-path', 'Percorso documentale non consentito.');
    const current = info ? await readFile(file, 'utf8') : null;
    if (current === null || current === seed || sha256Hex(current) === publishedHash) {
      await writeFile(file, seed);
    }
    const token = randomUUID();
    this.open.set(token, { file, documentPath });
    return { markdown: await readFile(file, 'utf8'), token };
  }

  async capture({ token }) {
    const entry = this.entry(token);
    const markdown = await readFile(entry.file, 'utf8');
    return { path: entry.documentPath, markdown, hash: sha256Hex(markdown) };
  }

  release({ token }) {
    return { released: this.open.delete(token) };
  }

  entry(token) {
    return this.open.get(token) ?? refuse('document-token', 'Area di lavoro del documento non trovata.');
  }
}

/**
 * The project's own skills for document runs: the bodies in
 * ".agents/skills/<slug>/SKILL.md", and the selection listed in
 * ".agents/skills.json" (null when the project lists none).
 */
async function projectSkills({ cwd, kind }) {
  const root = await projectFolder(cwd);
  if (!KINDS.has(kind)) refuse('document-kind', 'Documento non consentito.');
  const folder = path.join(root, '.agents', 'skills');
  const entries = await readdir(folder, { withFileTypes: true }).catch(() => []);
  const skillBodies = [];
  for (const entry of entries
    .filter((item) => item.isDirectory() && SKILL_SLUG.test(item.name))
    .sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const file = path.join(folder, entry.name, 'SKILL.md');
    const info = await lstat(file).catch(() => null);
    if (!info?.isFile() || info.size > MAX_SKILL_BYTES) continue;
    const parsed = parseSkill(await readFile(file, 'utf8'));
    skillBodies.push({
      slug: entry.name,
      name: parsed.name || entry.name,
      description: parsed.description,
      body: parsed.body,
    });
  }
  let selected = null;
  const listed = await readFile(path.join(root, '.agents', 'skills.json'), 'utf8').catch(() => null);
  if (listed !== null) {
    let parsed;
    try {
      parsed = JSON.parse(listed);
    } catch {
      refuse('document-skills', 'Il file .agents/skills.json non è un JSON valido.');
    }
    const slugs = Array.isArray(parsed) ? parsed : parsed?.skills;
    if (!Array.isArray(slugs) || slugs.some((slug) => typeof slug !== 'string' || !SKILL_SLUG.test(slug))) {
      refuse('document-skills', 'Il file .agents/skills.json deve elencare gli slug delle skill.');
    }
    selected = slugs;
  }
  return { skillBodies, selected };
}
