import { useCallback, useEffect, useRef } from "react";

/**
 * Runs `load` so that two runs never overlap: a call while one runs asks for
 * one more run after it. Runs after unmount or a change of `key` are dropped
 * by the caller checking `current()`.
 */
export function useSerialLoad(load: (current: () => boolean) => Promise<void>, key: string) {
  const running = useRef(false);
  const again = useRef(false);
  const generation = useRef(0);
  const loadRef = useRef(load);
  loadRef.current = load;

  const run = useCallback(async () => {
    if (running.current) {
      again.current = true;
      return;
    }
    running.current = true;
    try {
      do {
        again.current = false;
        const mine = generation.current;
        await loadRef.current(() => mine === generation.current);
      } while (again.current);
    } finally {
      running.current = false;
    }
  }, []);

  useEffect(() => {
    generation.current += 1;
    void run();
    return () => {
      generation.current += 1;
    };
  }, [key, run]);

  return run;
}
