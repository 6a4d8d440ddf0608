import { AUTONOMY_RETRY_MS, AUTONOMY_WAKE_EVENTS } from "./schedulerConstants";

export type SchedulerLoopOptions = {
  runTick: (signal: AbortSignal) => Promise<boolean>;
  /** The last tick's outcome: null after a tick without error, else the error. */
  onOutcome: (error: unknown) => void;
  events?: Pick<EventTarget, "addEventListener" | "removeEventListener">;
};

/**
 * The scheduler's loop: a tick at once, then one after each tick, right away
 * when the tick did work or a wake event came meanwhile, else after 15 s.
 * Returns the stop function, which aborts every running worker.
 */
export function startSchedulerLoop({ runTick, onOutcome, events = window }: SchedulerLoopOptions): () => void {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let running = false;
  let wakePending = false;
  const stopped = () => controller.signal.aborted;

  const schedule = (delay: number) => {
    clearTimeout(timer);
    timer = setTimeout(() => void run(), delay);
  };

  const run = async () => {
    running = true;
    wakePending = false;
    let delay = AUTONOMY_RETRY_MS;
    try {
      const worked = await runTick(controller.signal);
      if (worked || wakePending) delay = 0;
      if (!stopped()) onOutcome(null);
    } catch (error) {
      if (!stopped()) onOutcome(error);
    } finally {
      running = false;
      if (!stopped()) schedule(delay);
    }
  };

  const wake = () => {
    if (running) wakePending = true;
    else schedule(0);
  };
  for (const name of AUTONOMY_WAKE_EVENTS) events.addEventListener(name, wake);
  schedule(0);

  return () => {
    controller.abort();
    clearTimeout(timer);
    for (const name of AUTONOMY_WAKE_EVENTS) events.removeEventListener(name, wake);
  };
}
