import assert from 'node:assert/strict';
import { mkdtemp, readdir, stat, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { HostClient, scratchSettings } from './host_client.mjs';

// The smallest PNG: a 1x1 transparent pixel.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);
const PNG_URL = `data:image/png;base64,${PNG.toString('base64')}`;

describe('office images', () => {
  /** @type {HostClient} */
  let host;
  /** @type {string} */
  let home;
  /** @type {string} */
  let outside;

  before(async () => {
    const scratch = scratchSettings({});
    home = scratch.dir;
    host = new HostClient({ env: scratch.env });
    outside = await mkdtemp(path.join(tmpdir(), 'pi-outside-'));
    await writeFile(path.join(outside, 'face.png'), PNG);
    await writeFile(path.join(home, 'face.png'), PNG);
    await writeFile(path.join(home, 'notes.txt'), 'not a picture');
    await symlink(path.join(outside, 'face.png'), path.join(home, 'link.png'));
  });
  after(() => host.close());

  it('keeps a photo given as a data URL or as a file of the application, reads it back and removes it', async () => {
    for (const src of [PNG_URL, path.join(home, 'face.png'), pathToFileURL(path.join(home, 'face.png')).href]) {
      const photo = await host.call('prepareOfficeCharacterPhoto', { src });
      assert.deepEqual([photo.mime, photo.bytes], ['image/png', PNG.length], src);
      const read = await host.call('readOfficeCharacterPhoto', { imageId: photo.imageId });
      assert.equal(read.dataUrl, PNG_URL);
      assert.deepEqual(await host.call('removeOfficeCharacterPhoto', { imageId: photo.imageId }), {
        imageId: photo.imageId,
        removed: true,
      });
      const gone = await host.send('readOfficeCharacterPhoto', { imageId: photo.imageId });
      assert.deepEqual([gone.success, gone.error], [false, `Immagine non trovata: ${photo.imageId}`]);
    }
    const folder = path.join(home, 'pi', 'office-images');
    assert.equal((await stat(folder)).mode & 0o777, 0o700);
    assert.deepEqual(await readdir(folder), []);
  });

  it('refuses a source outside the application folders or that is no image, and ids it did not make', async () => {
    const refused =
      'Immagine non consentita: usa un file delle cartelle dell’applicazione o un indirizzo data: di un’immagine.';
    const cases = [
      { src: path.join(outside, 'face.png'), error: refused },
      { src: path.join(home, 'link.png'), error: refused },
      { src: `${home}/../${path.basename(outside)}/face.png`, error: refused },
      { src: 'face.png', error: refused },
      { src: 'https://example.com/face.png', error: refused },
      { src: 'data:text/html;base64,PGI+aGk8L2I+', error: refused },
      { src: home, error: refused },
      { src: path.join(home, 'notes.txt'), error: 'Il file indicato non è un’immagine PNG, JPEG, GIF o WebP.' },
      { src: 'data:image/png;base64,aGVsbG8=', error: 'Il file indicato non è un’immagine PNG, JPEG, GIF o WebP.' },
    ];
    for (const { src, error } of cases) {
      const reply = await host.send('prepareOfficeCharacterPhoto', { src });
      assert.deepEqual([reply.success, reply.error], [false, error], src);
    }
    for (const imageId of ['../../face', 'character-1', '/etc/passwd']) {
      const reply = await host.send('readOfficeCharacterPhoto', { imageId });
      assert.deepEqual([reply.success, reply.error], [false, `Identificativo di immagine non valido: ${imageId}`]);
    }
  });

  it('draws a room that reads as one picture or as its layers', async () => {
    const room = await host.call('prepareOfficeRoomImage');
    assert.deepEqual(room.layers, ['floor', 'walls', 'furniture']);
    const single = await host.call('readOfficeRoomImage', { imageId: room.imageId, singleImage: true });
    assert.match(single.dataUrl, /^data:image\/svg\+xml;base64,/);
    const layered = await host.call('readOfficeRoomImage', { imageId: room.imageId, singleImage: false });
    assert.deepEqual(
      layered.images.map((/** @type {any} */ image) => image.layer),
      room.layers,
    );
    const svg = Buffer.from(single.dataUrl.split(',')[1], 'base64').toString();
    for (const image of layered.images) {
      const layer = Buffer.from(image.dataUrl.split(',')[1], 'base64').toString();
      assert.ok(svg.includes(layer.replace(/^<svg[^>]*>/, '').replace(/<\/svg>$/, '')), image.layer);
    }
  });
});
