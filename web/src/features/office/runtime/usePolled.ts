import { useCallback, useEffect, useRef, useState } from "react";

/**
 * A value read at once and then every `intervalMs`; only the newest read's
 * answer is kept. `reload` forces a new read. A failing read goes to `onError`,
 * which answers the value to keep (undefined: keep the last one). `onTaken`
 * sees each answer that is kept, in the same turn as the state it sets.
 */
export function usePolled<T>(
  key: string | null,
  read: () => Promise<T>,
  intervalMs: number,
  onError: (failure: unknown) => T | undefined,
  same: (a: T, b: T) => boolean = () => false,
  onTaken?: (value: T) => void,
): { value: T | null; ready: boolean; reload: () => Promise<void> } {
  const [state, setState] = useState<{ key: string | null; value: T | null; ready: boolean }>({
    key: null,
    value: null,
    ready: false,
  });
  const latest = useRef(0);
  const readRef = useRef(read);
  readRef.current = read;
  const errorRef = useRef(onError);
  errorRef.current = onError;
  const sameRef = useRef(same);
  sameRef.current = same;
  const takenRef = useRef(onTaken);
  takenRef.current = onTaken;

  const reload = useCallback(async () => {
    if (!key) return;
    const mine = ++latest.current;
    try {
      const value = await readRef.current();
      if (mine !== latest.current) return;
      takenRef.current?.(value);
      setState((previous) =>
        previous.key === key && previous.value !== null && sameRef.current(previous.value, value)
          ? previous.ready
            ? previous
            : { ...previous, ready: true }
          : { key, value, ready: true },
      );
    } catch (failure) {
      if (mine !== latest.current) return;
      const kept = errorRef.current(failure);
      if (kept !== undefined) setState({ key, value: kept, ready: false });
    }
  }, [key]);

  useEffect(() => {
    if (!key) return;
    void reload();
    const timer = setInterval(() => void reload(), intervalMs);
    return () => {
      clearInterval(timer);
      latest.current += 1;
    };
  }, [key, reload, intervalMs]);

  const current = state.key === key;
  return { value: current ? state.value : null, ready: current && state.ready, reload };
}

/** Whether two row lists hold equal rows in the compared fields, in order. */
export function sameRows<T>(fields: ReadonlyArray<keyof T>) {
  return (a: readonly T[], b: readonly T[]) =>
    a.length === b.length && a.every((row, index) => fields.every((field) => row[field] === b[index][field]));
}
