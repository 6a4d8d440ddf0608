import { randomUUID } from 'node:crypto';
import { mkdir, readFile, realpath, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { productDir } from './settings.mjs';

// The pictures of the live office: photos of characters taken from an image
// the page gives, and a drawn office room in layers. They are kept in the
// product folder; an image is named only by an id this module made, so a
// request can never name another file.

const MAX_IMAGE_BYTES = 8 * 1024 * 1024;
const CHARACTER_ID = /^character-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const ROOM_ID = /^room-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const ROOM_LAYERS = ['floor', 'walls', 'furniture'];
const SVG = 'image/svg+xml';

// Recognised by their first bytes, whatever a name or a data URL claims.
const SIGNATURES = [
  {
    mime: 'image/png',
    extension: 'png',
    matches: (b) => b.subarray(0, 8).equals(Buffer.from('\x89PNG\r\n\x1a\n', 'latin1')),
  },
  { mime: 'image/jpeg', extension: 'jpg', matches: (b) => b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff },
  { mime: 'image/gif', extension: 'gif', matches: (b) => b.subarray(0, 4).toString('latin1') === 'GIF8' },
  {
    mime: 'image/webp',
    extension: 'webp',
    matches: (b) => b.subarray(0, 4).toString('latin1') === 'RIFF' && b.subarray(8, 12).toString('latin1') === 'WEBP',
  },
];

export class OfficeImageError extends Error {
  /** @param {string} code @param {string} message */
  constructor(code, message) {
    super(message);
    this.name = 'OfficeImageError';
    this.code = code;
  }
}

const refusedSource = () =>
  new OfficeImageError(
    'office-image-source-refused',
    'Immagine non consentita: usa un file delle cartelle dell’applicazione o un indirizzo data: di un’immagine.',
  );

/** @param {Buffer} bytes */
function imageKind(bytes) {
  const kind = SIGNATURES.find((signature) => signature.matches(bytes));
  if (!kind)
    throw new OfficeImageError('office-image-not-image', 'Il file indicato non è un’immagine PNG, JPEG, GIF o WebP.');
  return kind;
}

const tooLarge = () => new OfficeImageError('office-image-too-large', 'L’immagine supera il limite di 8 MB.');

/** @param {Buffer} bytes */
function withinLimit(bytes) {
  if (bytes.length > MAX_IMAGE_BYTES) throw tooLarge();
  return bytes;
}

/** @param {string} src */
function dataUrlBytes(src) {
  const match = /^data:image\/[a-z0-9.+-]+;base64,([A-Za-z0-9+/=\s]*)$/i.exec(src);
  if (!match) throw refusedSource();
  return withinLimit(Buffer.from(match[1], 'base64'));
}

/** @param {string} child @param {string} parent */
function isInside(child, parent) {
  const relative = path.relative(parent, child);
  return relative !== '' && !relative.startsWith('..') && !path.isAbsolute(relative);
}

/** @param {string} src @returns {string | null} */
function localPath(src) {
  if (src.startsWith('file://')) {
    try {
      return fileURLToPath(src);
    } catch {
      return null;
    }
  }
  return path.isAbsolute(src) ? src : null;
}

/** @param {string} file @param {string[]} allowedFolders */
async function allowedFileBytes(file, allowedFolders) {
  // Links are followed first, so a link inside the folder cannot lead out.
  const real = await realpath(file).catch(() => null);
  const folders = await Promise.all(allowedFolders.map((folder) => realpath(folder).catch(() => null)));
  if (!real || !folders.some((folder) => folder && isInside(real, folder))) throw refusedSource();
  const info = await stat(real);
  if (!info.isFile()) throw refusedSource();
  if (info.size > MAX_IMAGE_BYTES) throw tooLarge();
  return readFile(real);
}

/** @param {string} mime @param {Buffer | string} bytes */
const dataUrl = (mime, bytes) => `data:${mime};base64,${Buffer.from(bytes).toString('base64')}`;

/** @param {unknown} value @param {RegExp} pattern */
function checkedId(value, pattern) {
  if (typeof value !== 'string' || !pattern.test(value)) {
    throw new OfficeImageError('office-image-invalid-id', `Identificativo di immagine non valido: ${String(value)}`);
  }
  return value;
}

const missing = (imageId) => new OfficeImageError('office-image-missing', `Immagine non trovata: ${imageId}`);

/** The drawn layers of a room, each a whole picture of the same size. */
function roomLayers() {
  const svg = (body) =>
    `<svg xmlns="http://www.w3.org/2000/svg" width="960" height="600" viewBox="0 0 960 600">${body}</svg>`;
  const tiles = [];
  for (let x = 0; x < 960; x += 80) {
    for (let y = 240; y < 600; y += 60) {
      const shade = (x / 80 + y / 60) % 2 === 0 ? '#d9c7a7' : '#cfbb98';
      tiles.push(`<rect x="${x}" y="${y}" width="80" height="60" fill="${shade}"/>`);
    }
  }
  const desks = [160, 420, 680]
    .map(
      (x) =>
        `<rect x="${x}" y="360" width="140" height="70" rx="6" fill="#8a6a4a"/>` +
        `<rect x="${x + 45}" y="320" width="50" height="36" rx="3" fill="#2f3b4c"/>` +
        `<circle cx="${x + 70}" cy="460" r="22" fill="#4a5d73"/>`,
    )
    .join('');
  return {
    floor: svg(tiles.join('')),
    walls: svg(
      '<rect x="0" y="0" width="960" height="240" fill="#e8edf2"/>' +
        '<rect x="0" y="228" width="960" height="12" fill="#b8c2cc"/>' +
        '<rect x="120" y="50" width="220" height="130" fill="#a9d3f0" stroke="#7b8a99" stroke-width="8"/>' +
        '<rect x="620" y="50" width="220" height="130" fill="#a9d3f0" stroke="#7b8a99" stroke-width="8"/>',
    ),
    furniture: svg(desks + '<rect x="860" y="150" width="50" height="90" rx="10" fill="#5c8a4f"/>'),
  };
}

/** The layers drawn over one another, as one picture. @param {Record<string, string>} layers */
function composite(layers) {
  const inner = ROOM_LAYERS.map((name) => layers[name].replace(/^<svg[^>]*>/, '').replace(/<\/svg>$/, '')).join('');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="960" height="600" viewBox="0 0 960 600">${inner}</svg>`;
}

export class OfficeImages {
  /** @param {{ env?: NodeJS.ProcessEnv }} [options] */
  constructor({ env = process.env } = {}) {
    this.home = productDir(env);
    this.folder = path.join(this.home, 'pi', 'office-images');
  }

  async #folder() {
    await mkdir(this.folder, { recursive: true, mode: 0o700 });
    return this.folder;
  }

  /** @param {{ src?: unknown }} params */
  async prepareCharacterPhoto({ src }) {
    if (typeof src !== 'string' || !src) throw refusedSource();
    const bytes = src.startsWith('data:') ? dataUrlBytes(src) : await this.#allowedFile(src);
    const kind = imageKind(bytes);
    const imageId = `character-${randomUUID()}`;
    await writeFile(path.join(await this.#folder(), `${imageId}.${kind.extension}`), bytes, { mode: 0o600 });
    return { imageId, mime: kind.mime, bytes: bytes.length };
  }

  /** @param {string} src */
  async #allowedFile(src) {
    const file = localPath(src);
    if (!file) throw refusedSource();
    return allowedFileBytes(file, [this.home]);
  }

  /** @param {string} imageId */
  async #characterFile(imageId) {
    for (const { extension, mime } of SIGNATURES) {
      const file = path.join(this.folder, `${imageId}.${extension}`);
      const bytes = await readFile(file).catch(() => null);
      if (bytes) return { file, bytes, mime };
    }
    return null;
  }

  /** @param {{ imageId?: unknown }} params */
  async readCharacterPhoto({ imageId }) {
    const id = checkedId(imageId, CHARACTER_ID);
    const found = await this.#characterFile(id);
    if (!found) throw missing(id);
    return { imageId: id, mime: found.mime, dataUrl: dataUrl(found.mime, found.bytes) };
  }

  /** @param {{ imageId?: unknown }} params */
  async removeCharacterPhoto({ imageId }) {
    const id = checkedId(imageId, CHARACTER_ID);
    const found = await this.#characterFile(id);
    if (found) await rm(found.file, { force: true });
    return { imageId: id, removed: Boolean(found) };
  }

  async prepareRoomImage() {
    const imageId = `room-${randomUUID()}`;
    const folder = path.join(await this.#folder(), imageId);
    await mkdir(folder, { mode: 0o700 });
    const layers = roomLayers();
    for (const name of ROOM_LAYERS) await writeFile(path.join(folder, `${name}.svg`), layers[name], { mode: 0o600 });
    await writeFile(path.join(folder, 'room.svg'), composite(layers), { mode: 0o600 });
    return { imageId, layers: ROOM_LAYERS };
  }

  /** @param {{ imageId?: unknown, singleImage?: unknown }} params */
  async readRoomImage({ imageId, singleImage }) {
    const id = checkedId(imageId, ROOM_ID);
    const folder = path.join(this.folder, id);
    const read = (name) => readFile(path.join(folder, `${name}.svg`)).catch(() => null);
    if (singleImage === true) {
      const room = await read('room');
      if (!room) throw missing(id);
      return { imageId: id, mime: SVG, dataUrl: dataUrl(SVG, room) };
    }
    const images = [];
    for (const layer of ROOM_LAYERS) {
      const bytes = await read(layer);
      if (!bytes) throw missing(id);
      images.push({ layer, mime: SVG, dataUrl: dataUrl(SVG, bytes) });
    }
    return { imageId: id, images };
  }
}

/** The host's office image methods by name. @param {{ env?: NodeJS.ProcessEnv }} options */
export function createOfficeImageMethods({ env }) {
  const images = new OfficeImages({ env });
  return {
    prepareOfficeRoomImage: () => images.prepareRoomImage(),
    prepareOfficeCharacterPhoto: (/** @type {any} */ params) => images.prepareCharacterPhoto(params),
    readOfficeCharacterPhoto: (/** @type {any} */ params) => images.readCharacterPhoto(params),
    removeOfficeCharacterPhoto: (/** @type {any} */ params) => images.removeCharacterPhoto(params),
    readOfficeRoomImage: (/** @type {any} */ params) => images.readRoomImage(params),
  };
}
