import { LEASE_HEARTBEAT_MS } from "./schedulerConstants";
import { schedulerActivity, type SchedulerActivityStore } from "@/features/autopilot";

export type WorkLease<L> = {
  /** The claimed unit, or null when there is nothing to do. */
  claim: () => Promise<L | null>;
  sessionKey: (lease: L) => string;
  /** Keep-alive: false (or a failure) means the lease is lost. */
  heartbeat: (lease: L) => Promise<boolean>;
  lostText: string;
  /**
   * The work itself; it must watch `signal` between its steps. A worker that
   * reports its own failures to the backend resolves with the failure's text.
   */
  work: (lease: L, signal: AbortSignal) => Promise<string | null | void>;
  projectIdOf: (lease: L) => string | null;
};

export type LeaseServices = {
  abortSession: (sessionKey: string) => Promise<void>;
  tasksChanged: (projectId: string) => void;
  /** Where the lease is shown while held; this window's scheduler activity unless given. */
  activity?: SchedulerActivityStore;
};

/** Two signals as one: aborted when either is, with that one's reason. */
export function combinedSignal(a: AbortSignal, b: AbortSignal): AbortSignal {
  return AbortSignal.any([a, b]);
}

/**
 * Claims a unit and holds its lease while `work` runs: a keep-alive every
 * 30 s, and when the lease is lost or the scheduler stops, the agent session
 * of the lease is aborted. Resolves false when there was nothing to claim,
 * true once the unit is settled (also when its work failed and was reported
 * by `work` itself).
 */
export async function holdWorkLease<L>(
  signal: AbortSignal,
  lease: WorkLease<L>,
  services: LeaseServices,
): Promise<boolean> {
  signal.throwIfAborted();
  const claimed = await lease.claim();
  if (!claimed) return false;
  const sessionKey = lease.sessionKey(claimed);
  const projectId = lease.projectIdOf(claimed);
  const ended = (services.activity ?? schedulerActivity).leaseClaimed(sessionKey, projectId);
  let failureText: string | null = null;
  const leaseController = new AbortController();
  const held = combinedSignal(signal, leaseController.signal);
  const onAbort = () => void services.abortSession(sessionKey).catch(() => undefined);
  held.addEventListener("abort", onAbort, { once: true });
  const keepAlive = setInterval(() => {
    lease.heartbeat(claimed).then(
      (alive) => {
        if (!alive) leaseController.abort(new Error(lease.lostText));
      },
      () => leaseController.abort(new Error(lease.lostText)),
    );
  }, LEASE_HEARTBEAT_MS);
  try {
    failureText = (await lease.work(claimed, held)) || null;
    return true;
  } catch (failure) {
    failureText = failure instanceof Error && failure.message ? failure.message : String(failure);
    throw failure;
  } finally {
    clearInterval(keepAlive);
    held.removeEventListener("abort", onAbort);
    ended(failureText);
    if (projectId) services.tasksChanged(projectId);
  }
}

/** A failure text cut to what the backend keeps. */
export function cutFailureText(text: string, limit: number): string {
  return text.length > limit ? text.slice(0, limit) : text;
}
