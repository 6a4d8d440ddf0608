/**
 * Folder, branch tree, snapshot, repository set-up and isolation methods.
 * @param {{ env: NodeJS.ProcessEnv, log: (text: string) => void }} _context
 * @returns {Record<string, (params: any) => unknown>}
 */
export function coreGitMethods(_context) {
  return {};
}
