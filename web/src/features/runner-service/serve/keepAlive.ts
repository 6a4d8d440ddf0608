/** Calls `touch` every `periodMs` until the returned stop is called; failures are left to the next beat. */
export function keepAlive(touch: () => Promise<unknown>, periodMs: number): () => void {
  const timer = setInterval(() => void touch().catch(() => undefined), periodMs);
  return () => clearInterval(timer);
}
