/**
 * One chain of work per key: each holder waits for the one before it (whose
 * failure does not concern it), and the key is forgotten once nobody waits.
 */
export class KeyedLocks {
  #chains = new Map<string, Promise<unknown>>();
  #holders = new Map<string, number>();

  isHeld(key: string): boolean {
    return (this.#holders.get(key) ?? 0) > 0;
  }

  run<T>(key: string, work: () => Promise<T>): Promise<T> {
    const previous = this.#chains.get(key) ?? Promise.resolve();
    this.#holders.set(key, (this.#holders.get(key) ?? 0) + 1);
    const current = previous.catch(() => undefined).then(work);
    const settled = current.finally(() => {
      const left = (this.#holders.get(key) ?? 1) - 1;
      if (left > 0) this.#holders.set(key, left);
      else this.#holders.delete(key);
      if (this.#chains.get(key) === settled) this.#chains.delete(key);
    });
    this.#chains.set(key, settled);
    return current;
  }
}
