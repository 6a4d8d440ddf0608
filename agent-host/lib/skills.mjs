import { readdir, readFile, stat } from 'node:fs/promises';
import { homedir } from 'node:os';
import path from 'node:path';

import { productDir } from './settings.mjs';

// Skills installed for every project on this computer: folders holding a
// SKILL.md (front matter "name" and "description", then the instructions),
// ours first, then those of the coding-agent tools. A slug found twice keeps
// its first folder.

const MAX_SKILL_BYTES = 256 * 1024;
const SLUG = /^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$/;

export function skillRoots(env = process.env) {
  const home = env.HOME || homedir();
  return [
    { origin: 'plinthwick', folder: path.join(productDir(env), 'skills') },
    { origin: 'claude', folder: path.join(home, '.claude', 'skills') },
    { origin: 'codex', folder: path.join(home, '.codex', 'skills') },
    { origin: 'agents', folder: path.join(home, '.agents', 'skills') },
  ];
}

export function parseSkill(text) {
  const match = text.match(/^---\r?\n([\s\S]*?)\r?\n---\r?\n?([\s\S]*)$/);
  const fields = {};
  if (match) {
    for (const line of match[1].split(/\r?\n/)) {
      const field = line.match(/^([A-Za-z_-]+):\s*(.*)$/);
      if (field) fields[field[1]] = field[2].trim().replace(/^(["'])(.*)\1$/, '$2');
    }
  }
  return { name: fields.name ?? null, description: fields.description ?? '', body: (match ? match[2] : text).trim() };
}

async function skillAt(root, slug) {
  const file = path.join(root.folder, slug, 'SKILL.md');
  try {
    const info = await stat(file);
    if (!info.isFile() || info.size > MAX_SKILL_BYTES) return null;
    const parsed = parseSkill(await readFile(file, 'utf8'));
    return {
      slug,
      name: parsed.name || slug,
      description: parsed.description,
      body: parsed.body,
      origin: root.origin,
      path: file,
    };
  } catch {
    return null;
  }
}

export async function listGlobalSkills(env = process.env) {
  const skills = new Map();
  for (const root of skillRoots(env)) {
    let entries;
    try {
      entries = await readdir(root.folder, { withFileTypes: true });
    } catch {
      continue;
    }
    const slugs = entries
      .filter((entry) => entry.isDirectory() && SLUG.test(entry.name))
      .map((entry) => entry.name)
      .sort();
    for (const slug of slugs) {
      if (skills.has(slug)) continue;
      const skill = await skillAt(root, slug);
      if (skill) skills.set(slug, skill);
    }
  }
  return { skills: [...skills.values()] };
}
