/**
 * The scenes of the spaces shown last: showing a kept space again reuses its
 * scene, and past `limit` the least recently shown one is disposed.
 */
export function createSpaceCache<T>(create: () => T, dispose: (value: T) => void, limit: number) {
  const kept = new Map<string, T>();
  return {
    /** The space's scene, kept or new, now the most recently shown. */
    show(spaceId: string): T {
      const value = kept.get(spaceId) ?? create();
      kept.delete(spaceId);
      kept.set(spaceId, value);
      for (const [id, old] of kept) {
        if (kept.size <= limit) break;
        dispose(old);
        kept.delete(id);
      }
      return value;
    },
    clear(): void {
      for (const value of kept.values()) dispose(value);
      kept.clear();
    },
  };
}
