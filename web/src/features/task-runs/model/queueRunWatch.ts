import { translate } from "@/platform/i18n/translator";

export const QUEUE_RUN_POLL_MS = 2_000;
export const QUEUE_RUN_TIMEOUT_MS = 30_000;

export type QueueRunStatus = { status: string; message: string | null };

export type QueueRunWatchDeps = {
  /** The run's status and message as stored now, or null when it cannot be read. */
  read: (runId: string) => Promise<QueueRunStatus | null>;
  /** Row updates of the run; answers the unsubscribe. */
  subscribe: (runId: string, onUpdate: (status: QueueRunStatus) => void) => () => void;
  /** Settles the run failed only while it is still pending; true when this call settled it. */
  failIfPending: (runId: string, message: string) => Promise<boolean>;
  setTimer: (work: () => void, ms: number) => () => void;
  setInterval: (work: () => void, ms: number) => () => void;
};

/** The page's own timers, each answering its cancel. */
export const PAGE_TIMERS: Pick<QueueRunWatchDeps, "setTimer" | "setInterval"> = {
  setTimer: (work, ms) => {
    const id = setTimeout(work, ms);
    return () => clearTimeout(id);
  },
  setInterval: (work, ms) => {
    const id = setInterval(work, ms);
    return () => clearInterval(id);
  },
};

/**
 * Follows a queue run until the runner answers. The first status other than
 * pending is reported; when nobody answers in time the run is settled failed,
 * but only if it is still pending, so that a late answer from the runner is
 * not started over a requester who gave up (and an answer that came in just
 * before is reported instead).
 */
export function watchDesktopQueueRun(
  runId: string,
  onResult: (result: QueueRunStatus) => void,
  deps: QueueRunWatchDeps,
): () => void {
  let done = false;
  const stops: Array<() => void> = [];
  const stop = () => {
    done = true;
    for (const stopOne of stops.splice(0)) stopOne();
  };
  const report = (result: QueueRunStatus) => {
    if (done) return;
    stop();
    onResult({ status: result.status, message: result.message ?? null });
  };
  const seen = (result: QueueRunStatus | null) => {
    if (result && result.status !== "pending") report(result);
  };
  const poll = () => {
    if (!done) void deps.read(runId).then(seen, () => undefined);
  };
  stops.push(deps.subscribe(runId, seen));
  stops.push(deps.setInterval(poll, QUEUE_RUN_POLL_MS));
  stops.push(
    deps.setTimer(() => {
      if (done) return;
      const message = translate("queue.noAnswer");
      void deps
        .failIfPending(runId, message)
        .catch(() => true)
        .then(async (settled) => {
          if (settled) return report({ status: "failed", message });
          // The runner answered meanwhile: its answer stands.
          const current = await deps.read(runId).catch(() => null);
          report(current && current.status !== "pending" ? current : { status: "failed", message });
        });
    }, QUEUE_RUN_TIMEOUT_MS),
  );
  poll();
  return stop;
}
