// A PNG of the whole virtual screen. Xvfb started with -fbdir keeps its
// framebuffer as an XWD file (Xvfb_screen0) in that folder; this converts it,
// so that no screen-capture tool has to be installed.
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import zlib from "node:zlib";

const LSB_FIRST = 0;
const Z_PIXMAP = 2;

/** Writes the framebuffer of screen 0 found in `fbDir` as a PNG to `pngFile`. */
export async function saveScreen(fbDir, pngFile) {
  await writeFile(pngFile, encodePng(await readScreen(fbDir)));
}

/** The pixels of screen 0 found in `fbDir`: { width, height, rgb } with three bytes a pixel, row by row. */
export async function readScreen(fbDir) {
  return decodeXwd(await readFile(path.join(fbDir, "Xvfb_screen0")));
}

/** How many different colours the screen shows inside the box (screen pixels). */
export function coloursIn(screen, { x, y, width, height }) {
  const colours = new Set();
  for (let row = Math.max(0, y); row < Math.min(screen.height, y + height); row++) {
    for (let column = Math.max(0, x); column < Math.min(screen.width, x + width); column++) {
      const at = (row * screen.width + column) * 3;
      colours.add((screen.rgb[at] << 16) | (screen.rgb[at + 1] << 8) | screen.rgb[at + 2]);
    }
  }
  return colours.size;
}

function decodeXwd(xwd) {
  const field = (index) => xwd.readUInt32BE(index * 4);
  const header = {
    size: field(0),
    format: field(2),
    width: field(4),
    height: field(5),
    byteOrder: field(7),
    bitsPerPixel: field(11),
    bytesPerLine: field(12),
    masks: [field(14), field(15), field(16)],
    colours: field(19),
  };
  if (header.format !== Z_PIXMAP || header.bitsPerPixel !== 32) {
    throw new Error(`unsupported framebuffer: format ${header.format}, ${header.bitsPerPixel} bits per pixel (run Xvfb with a 24-bit screen)`);
  }
  const start = header.size + header.colours * 12;
  const rgb = Buffer.alloc(header.width * header.height * 3);
  const shifts = header.masks.map((mask) => Math.clz32(1) - Math.clz32(mask & -mask));
  for (let y = 0; y < header.height; y++) {
    for (let x = 0; x < header.width; x++) {
      const at = start + y * header.bytesPerLine + x * 4;
      const pixel = header.byteOrder === LSB_FIRST ? xwd.readUInt32LE(at) : xwd.readUInt32BE(at);
      const out = (y * header.width + x) * 3;
      for (let c = 0; c < 3; c++) rgb[out + c] = (pixel & header.masks[c]) >>> shifts[c];
    }
  }
  return { width: header.width, height: header.height, rgb };
}

function encodePng({ width, height, rgb }) {
  const rows = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++) {
    // Filter type 0 (none) before each row.
    rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8-bit RGB, deflate, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(body));
  return Buffer.concat([length, body, crc]);
}
