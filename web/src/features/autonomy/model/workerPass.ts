import { AUTONOMY_RETRY_MS } from "./schedulerConstants";

export type WorkerContext = { accountId: string; userId: string; signal: AbortSignal };
/** Resolves true when it claimed and settled a unit of work, false when there was none. */
export type AutonomyWorker = (context: WorkerContext) => Promise<boolean>;
export type NamedWorker = { name: string; run: AutonomyWorker };

type RetryEntry = { error: unknown; retryAt: number };
// One table per scheduler lifetime: it lives exactly as long as the scheduler's signal.
const retryTables = new WeakMap<AbortSignal, Map<string, RetryEntry>>();

function retryTableOf(signal: AbortSignal): Map<string, RetryEntry> {
  let table = retryTables.get(signal);
  if (!table) {
    table = new Map();
    retryTables.set(signal, table);
  }
  return table;
}

/**
 * One pass over the workers in order; the first that did work ends the pass.
 * A worker that throws is left out for 15 s; when nobody did work, the first
 * stored error is thrown.
 */
export async function runWorkerPass(
  workers: readonly NamedWorker[],
  context: WorkerContext,
  now: () => number = Date.now,
): Promise<boolean> {
  const { signal } = context;
  const retries = retryTableOf(signal);
  for (const worker of workers) {
    signal.throwIfAborted();
    const entry = retries.get(worker.name);
    if (entry && entry.retryAt > now()) continue;
    try {
      const worked = await worker.run(context);
      retries.delete(worker.name);
      if (worked) return true;
    } catch (error) {
      if (signal.aborted) throw error;
      // Updating in place keeps a worker that fails again at its first place.
      retries.set(worker.name, { error, retryAt: now() + AUTONOMY_RETRY_MS });
    }
  }
  const first = retries.values().next();
  if (!first.done) throw first.value.error;
  return false;
}

const inFlightTicks = new Map<string, Promise<boolean>>();

/** One tick per account and user at a time in this window; a second caller shares the running one. */
export function sharedTick(key: string, start: () => Promise<boolean>): Promise<boolean> {
  const running = inFlightTicks.get(key);
  if (running) return running;
  const tick = start().finally(() => {
    if (inFlightTicks.get(key) === tick) inFlightTicks.delete(key);
  });
  inFlightTicks.set(key, tick);
  return tick;
}
