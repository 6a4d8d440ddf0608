import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, mkdtemp, readFile, rm, stat, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { HostClient, scratchSettings } from './host_client.mjs';

// The document workspace through the host: prepare writes the resources and
// the document file (never over local changes), capture reads it back with
// its hash, release forgets it; skills lists the project's document skills.

const DOC = '.plinthwick/documents/plan/plan.md';
const RES = '.plinthwick/documents/plan/resources';
const sha = (text) => createHash('sha256').update(text).digest('hex');
const file = (relative, text) => ({ path: relative, data: Buffer.from(text).toString('base64'), hash: sha(text) });

// A document run of the deterministic agent: it edits the file in the
// kind's folder and checkpoints it.
const SCRIPT = {
  scripted: {
    turns: [
      {
        match: 'scrivi',
        steps: [
          { tool: 'edit_file', args: { path: 'plan.md', old: 'una bozza', new: 'un piano {{input.documentId}}' } },
          { tool: 'checkpoint_document' },
          { final: '{"complete":true}' },
        ],
      },
    ],
  },
};

describe('document workspace of the host', () => {
  let host;
  const dirs = [];
  const project = async () => {
    const dir = await mkdtemp(path.join(tmpdir(), 'pi-documents-'));
    dirs.push(dir);
    return dir;
  };
  const workspace = (input) => host.call('documentWorkspace', { input });
  before(() => {
    host = new HostClient(scratchSettings(SCRIPT));
  });
  after(async () => {
    host.close();
    for (const dir of dirs) await rm(dir, { recursive: true, force: true });
  });

  it('prepares, captures and releases a document with its resources', async () => {
    const cwd = await project();
    const manifest = { format: 'project-resources-v1', projectId: 'p', sources: [], images: [] };
    const prepared = await workspace({
      action: 'prepare',
      cwd,
      documentPath: DOC,
      seed: 'prima\n',
      publishedHash: null,
      manifest,
      files: [file(`${RES}/s1/content.md`, 'Fonte')],
    });
    assert.equal(prepared.markdown, 'prima\n');
    assert.equal(await readFile(path.join(cwd, RES, 's1/content.md'), 'utf8'), 'Fonte');
    assert.deepEqual(JSON.parse(await readFile(path.join(cwd, RES, 'manifest.json'), 'utf8')), manifest);

    await writeFile(path.join(cwd, DOC), 'modificato dall’agente\n');
    assert.deepEqual(await workspace({ action: 'capture', token: prepared.token }), {
      path: DOC,
      markdown: 'modificato dall’agente\n',
      hash: sha('modificato dall’agente\n'),
    });
    assert.deepEqual(await workspace({ action: 'release', token: prepared.token }), { released: true });
    const gone = await host.send('documentWorkspace', { input: { action: 'capture', token: prepared.token } });
    assert.equal(gone.error, 'Area di lavoro del documento non trovata.');
  });

  it('keeps a local file with changes of its own and replaces one that is the published text', async () => {
    const cwd = await project();
    await mkdir(path.join(cwd, '.plinthwick/documents/plan'), { recursive: true });
    await writeFile(path.join(cwd, DOC), 'bozza locale\n');
    const kept = await workspace({
      action: 'prepare',
      cwd,
      documentPath: DOC,
      seed: 'nuovo\n',
      publishedHash: sha('pubblicato\n'),
    });
    assert.equal(kept.markdown, 'bozza locale\n');
    await writeFile(path.join(cwd, DOC), 'pubblicato\n');
    const replaced = await workspace({
      action: 'prepare',
      cwd,
      documentPath: DOC,
      seed: 'nuovo\n',
      publishedHash: sha('pubblicato\n'),
    });
    assert.equal(replaced.markdown, 'nuovo\n');
  });

  it('refuses paths outside the resources folder, wrong hashes and other documents, writing nothing', async () => {
    const cwd = await project();
    const outside = await project();
    await mkdir(path.join(cwd, '.plinthwick/documents/plan'), { recursive: true });
    await symlink(outside, path.join(cwd, RES));
    const linked = await host.send('documentWorkspace', {
      input: { action: 'prepare', cwd, documentPath: DOC, seed: 'x', files: [file(`${RES}/a.md`, 'a')] },
    });
    assert.equal(linked.error, 'Percorso documentale non consentito.');
    const fresh = await project();
    /** @type {Array<[Record<string, unknown>, string]>} */
    const cases = [
      [{ files: [file(`${RES}/../../../escape.md`, 'a')] }, 'Percorso documentale non consentito.'],
      [{ files: [file('.plinthwick/documents/analysis/resources/a.md', 'a')] }, 'Percorso documentale non consentito.'],
      [{ files: [file('/etc/passwd', 'a')] }, 'Percorso documentale non consentito.'],
      [{ files: [{ ...file(`${RES}/a.md`, 'a'), hash: sha('b') }] }, `Hash del file ${RES}/a.md non valido.`],
      [{ documentPath: '.plinthwick/documents/memo/memo.md' }, 'Documento non consentito.'],
      [{ documentPath: '.plinthwick/documents/plan/../analysis/analysis.md' }, 'Documento non consentito.'],
      [{ cwd: 'relativo' }, 'Cartella del progetto non valida.'],
    ];
    for (const [input, error] of cases) {
      const answer = await host.send('documentWorkspace', {
        input: { action: 'prepare', cwd: fresh, documentPath: DOC, seed: 'x', ...input },
      });
      assert.equal(answer.error, error, JSON.stringify(input));
    }
    assert.equal(await stat(path.join(fresh, '.plinthwick')).catch(() => null), null, 'nothing was written');
    assert.equal(await stat(path.join(outside, 'a.md')).catch(() => null), null);
  });

  it('lists the project skills and the selection', async () => {
    const cwd = await project();
    await mkdir(path.join(cwd, '.agents/skills/stime'), { recursive: true });
    await writeFile(
      path.join(cwd, '.agents/skills/stime/SKILL.md'),
      '---\nname: Stime\ndescription: Come stimare\n---\nUsa giorni.\n',
    );
    assert.deepEqual(await workspace({ action: 'skills', cwd, kind: 'plan' }), {
      skillBodies: [{ slug: 'stime', name: 'Stime', description: 'Come stimare', body: 'Usa giorni.' }],
      selected: null,
    });
    await writeFile(path.join(cwd, '.agents/skills.json'), '["stime"]');
    assert.deepEqual((await workspace({ action: 'skills', cwd, kind: 'plan' })).selected, ['stime']);
    await writeFile(path.join(cwd, '.agents/skills.json'), '{"skills": ["../x"]}');
    const bad = await host.send('documentWorkspace', { input: { action: 'skills', cwd, kind: 'plan' } });
    assert.equal(bad.error, 'Il file .agents/skills.json deve elencare gli slug delle skill.');
  });

  it('lets a run edit its document and checkpoint it, and refuses a checkpoint without a workspace', async () => {
    const cwd = await project();
    const { token } = await workspace({
      action: 'prepare',
      cwd,
      documentPath: DOC,
      seed: 'una bozza\n',
      publishedHash: null,
    });
    const folder = path.join(cwd, '.plinthwick/documents/plan');
    const run = await host.call('prompt', {
      sessionKey: 'doc-1',
      cwd: folder,
      message: JSON.stringify({ scrivi: true, documentId: 'd-1' }),
      documentWorkspace: { token },
    });
    assert.equal(run.ok, true);
    const checkpoints = host.events.filter(
      (event) => event.sessionKey === 'doc-1' && event.type === 'document_checkpoint',
    );
    assert.deepEqual(
      checkpoints.map((event) => event.result),
      [{ path: DOC, markdown: 'un piano d-1\n', hash: sha('un piano d-1\n') }],
    );
    await host.call('prompt', { sessionKey: 'doc-2', cwd: folder, message: 'scrivi' });
    const refused = host.events.find(
      (event) => event.sessionKey === 'doc-2' && event.type === 'tool_execution_end' && event.isError,
    );
    assert.equal(refused?.toolName, 'edit_file');
    const checkpoint = host.events.find(
      (event) =>
        event.sessionKey === 'doc-2' && event.type === 'tool_execution_end' && event.toolName === 'checkpoint_document',
    );
    assert.equal(checkpoint?.result, 'Questa esecuzione non ha un documento da salvare.');
  });
});
