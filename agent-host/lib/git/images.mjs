import { lstat, readFile } from 'node:fs/promises';
import path from 'node:path';

import { runGit } from './run.mjs';

// Changed images shown side by side in the diff viewer: each side that can be
// previewed becomes a data: address; a side too large (or a link, which could
// point anywhere on this computer) is listed without one.

export const IMAGE_PREVIEW_LIMIT_BYTES = 512 * 1024;
const MAX_IMAGES = 40;

const MIME_TYPES = new Map([
  ['.png', 'image/png'],
  ['.jpg', 'image/jpeg'],
  ['.jpeg', 'image/jpeg'],
  ['.gif', 'image/gif'],
  ['.webp', 'image/webp'],
  ['.bmp', 'image/bmp'],
  ['.ico', 'image/x-icon'],
  ['.avif', 'image/avif'],
  ['.svg', 'image/svg+xml'],
]);

export function imageMimeType(/** @type {string} */ file) {
  return MIME_TYPES.get(path.extname(file).toLowerCase()) ?? null;
}

/**
 * One changed image: where its old and new contents are. "blob" sides name a
 * revision and path ("<commit>:<path>"); "file" sides a file of a working tree.
 * @typedef {{ blob: string } | { file: string } | null} ImageSide
 * @typedef {{ path: string, original: ImageSide, modified: ImageSide }} ChangedImage
 */

/**
 * Reads small blobs in two git processes (sizes first, then contents).
 * @param {string} cwd
 * @param {string[]} specs "<commit>:<path>" names
 * @returns {Promise<Map<string, Buffer | 'too-large'>>}
 */
async function readBlobs(cwd, specs) {
  /** @type {Map<string, Buffer | 'too-large'>} */
  const found = new Map();
  const usable = specs.filter((spec) => !spec.includes('\n'));
  if (usable.length === 0) return found;
  const check = await runGit(cwd, ['cat-file', '--batch-check'], { input: usable.map((spec) => `${spec}\n`).join('') });
  /** @type {Array<[string, string]>} */
  const wanted = [];
  check.stdout
    .split('\n')
    .slice(0, usable.length)
    .forEach((line, index) => {
      const [oid, type, size] = line.split(' ');
      if (type !== 'blob') return;
      if (Number(size) > IMAGE_PREVIEW_LIMIT_BYTES) found.set(usable[index], 'too-large');
      else wanted.push([usable[index], oid]);
    });
  if (wanted.length === 0) return found;
  const { stdoutBytes } = await runGit(cwd, ['cat-file', '--batch'], {
    input: wanted.map(([, oid]) => `${oid}\n`).join(''),
  });
  let offset = 0;
  for (const [spec] of wanted) {
    const headerEnd = stdoutBytes.indexOf(10, offset);
    const size = Number(stdoutBytes.subarray(offset, headerEnd).toString('utf8').split(' ')[2]);
    found.set(spec, stdoutBytes.subarray(headerEnd + 1, headerEnd + 1 + size));
    offset = headerEnd + 1 + size + 1;
  }
  return found;
}

async function readWorkingImage(/** @type {string} */ file) {
  const info = await lstat(file).catch(() => null);
  if (!info || !info.isFile() || info.size > IMAGE_PREVIEW_LIMIT_BYTES) return 'too-large';
  return readFile(file);
}

/**
 * The snapshot's "images" map, or undefined when no image changed.
 * @param {string} cwd
 * @param {ChangedImage[]} images
 */
export async function imagePreviews(cwd, images) {
  if (images.length === 0) return undefined;
  const shown = images.slice(0, MAX_IMAGES);
  const specs = shown.flatMap((image) =>
    [image.original, image.modified].flatMap((side) => (side && 'blob' in side ? [side.blob] : [])),
  );
  const blobs = await readBlobs(cwd, specs);
  /** @type {Record<string, { original?: { src?: string }, modified?: { src?: string } }>} */
  const result = {};
  for (const image of images) {
    const mime = /** @type {string} */ (imageMimeType(image.path));
    const inPreview = shown.includes(image);
    /** @param {ImageSide} side */
    const sideOf = async (side) => {
      if (!side) return undefined;
      if (!inPreview) return {};
      const content = 'blob' in side ? blobs.get(side.blob) : await readWorkingImage(side.file);
      return content instanceof Buffer ? { src: `data:${mime};base64,${content.toString('base64')}` } : {};
    };
    const [original, modified] = await Promise.all([sideOf(image.original), sideOf(image.modified)]);
    result[image.path] = {};
    if (original) result[image.path].original = original;
    if (modified) result[image.path].modified = modified;
  }
  return result;
}
