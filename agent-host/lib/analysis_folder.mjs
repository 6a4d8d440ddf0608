import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

// A creative-table prototype turn works from the project's analysis: the
// host writes it as analysis.md into a working folder of the turn's own,
// which becomes the turn's folder when it has no project folder, and removes
// it when the turn ends.

const MOST_BYTES = 5 * 1024 * 1024;
export const ANALYSIS_FILE = 'analysis.md';

/**
 * @param {Record<string, unknown>} input
 * @returns {Promise<{ input: Record<string, unknown>, cleanup: () => Promise<void> }>}
 */
export async function withAnalysisFolder(input) {
  const document = input.analysisDocument;
  if (document === undefined || document === null) return { input, cleanup: async () => {} };
  const content = /** @type {{ content?: unknown }} */ (document).content;
  if (typeof content !== 'string' || Buffer.byteLength(content) > MOST_BYTES) {
    throw new Error('Analisi del progetto non disponibile.');
  }
  if (typeof input.cwd === 'string' && input.cwd) {
    throw new Error('L’analisi si affianca solo a un turno senza cartella del progetto.');
  }
  const folder = await mkdtemp(path.join(tmpdir(), 'plinthwick-turn-'));
  await writeFile(path.join(folder, ANALYSIS_FILE), content, { mode: 0o600 });
  return {
    input: { ...input, cwd: folder },
    cleanup: () => rm(folder, { recursive: true, force: true }),
  };
}
