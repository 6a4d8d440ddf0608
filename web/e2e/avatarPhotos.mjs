// Photos for the avatar tests: PNGs made here, the crop dialog driven as a
// person would, and the stored objects read back from their public address.
import { deflateSync } from "node:zlib";
import { backendSettings } from "./backend.mjs";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A solid-colour RGB PNG of the given size. */
export function solidPng(width, height, [r, g, b]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [r, g, b]).flat())]);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(pixels)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The stored object's bytes from the bucket's public address, or its HTTP status. */
export async function publicObject(bucket, path) {
  const response = await fetch(`${backendSettings().url}/storage/v1/object/public/${bucket}/${path}`);
  return response.ok ? Buffer.from(await response.arrayBuffer()) : response.status;
}

export const pngSize = (bytes) => ({ width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) });

/** Chooses the photo in the field, crops it as framed and waits for the dialog to close. */
export async function choosePhoto(page, input, file) {
  await page.locator(input).setInputFiles(file);
  const crop = page.getByRole("dialog", { name: "Ritaglia la foto" });
  await crop.getByTestId("avatar-crop-view").locator("img").waitFor();
  await crop.getByRole("button", { name: "Usa questa foto" }).click();
  await crop.waitFor({ state: "detached" });
}
