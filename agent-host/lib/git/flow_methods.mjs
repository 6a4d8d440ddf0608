/**
 * Task branch preparation and finishing, merges and releases.
 * @param {{ env: NodeJS.ProcessEnv, log: (text: string) => void }} _context
 * @returns {Record<string, (params: any) => unknown>}
 */
export function flowGitMethods(_context) {
  return {};
}
