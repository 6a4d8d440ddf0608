/**
 * Work held back while the gate is held, run once it is let go (or once it
 * has been held for `limitMs`); held by nobody, the work runs at once.
 */
export type Gate = {
  /** Holds the gate; `fresh` gives a gate held already its whole limit again (a new stage of what holds it). */
  hold(fresh?: boolean): void;
  release(): void;
  readonly held: boolean;
  /** Runs `work` once the gate is open (at once when it is); the returned function cancels it. */
  whenReleased(work: () => void): () => void;
};

export function createGate(limitMs: number): Gate {
  let held = false;
  let limit: ReturnType<typeof setTimeout> | undefined;
  const waiting = new Set<() => void>();
  const gate: Gate = {
    hold(fresh = false) {
      if (held && !fresh) return;
      held = true;
      clearTimeout(limit);
      limit = setTimeout(() => gate.release(), limitMs);
    },
    release() {
      if (!held) return;
      held = false;
      clearTimeout(limit);
      const ready = [...waiting];
      waiting.clear();
      ready.forEach((work) => work());
    },
    get held() {
      return held;
    },
    whenReleased(work) {
      if (!held) {
        work();
        return () => {};
      }
      waiting.add(work);
      return () => waiting.delete(work);
    },
  };
  return gate;
}
