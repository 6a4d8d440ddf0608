/** Time a run has taken: what was stored before plus the time since it (re)started. */
export function runElapsedMs(storedMs: unknown, startedAt: unknown, now: number = Date.now()): number {
  const stored = typeof storedMs === "number" && Number.isFinite(storedMs) && storedMs > 0 ? Math.floor(storedMs) : 0;
  const start = typeof startedAt === "string" ? Date.parse(startedAt) : typeof startedAt === "number" ? startedAt : NaN;
  const running = Number.isFinite(start) && Number.isFinite(now) ? Math.max(0, now - start) : 0;
  return stored + running;
}

/** "42s", "3m 5s", "3m", "1h 2m", "1h". */
export function formatElapsed(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  if (seconds < 60) return `${seconds}s`;
  if (seconds < 3600) {
    const rest = seconds % 60;
    return rest ? `${Math.floor(seconds / 60)}m ${rest}s` : `${Math.floor(seconds / 60)}m`;
  }
  const minutes = Math.floor((seconds % 3600) / 60);
  const hours = Math.floor(seconds / 3600);
  return minutes ? `${hours}h ${minutes}m` : `${hours}h`;
}
