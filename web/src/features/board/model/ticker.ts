/**
 * One clock of whole seconds for every card that shows a running time: it
 * ticks only while someone listens.
 */
export interface SecondTicker {
  subscribe(listener: () => void): () => void;
  now(): number;
}

export function createSecondTicker(intervalMs = 1000): SecondTicker {
  const listeners = new Set<() => void>();
  let timer: ReturnType<typeof setInterval> | null = null;
  let now = Date.now();
  return {
    subscribe(listener) {
      listeners.add(listener);
      if (timer === null) {
        now = Date.now();
        timer = setInterval(() => {
          now = Date.now();
          for (const notify of listeners) notify();
        }, intervalMs);
      }
      return () => {
        listeners.delete(listener);
        if (listeners.size === 0 && timer !== null) {
          clearInterval(timer);
          timer = null;
        }
      };
    },
    now: () => now,
  };
}
