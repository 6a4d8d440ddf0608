// What this window's autonomy scheduler is really doing, for the views that
// show it: whether a scheduler runs here at all, the lease it holds now, and
// how the last lease and the last tick ended.

/** The kind of a lease is the first part of its session key ("task-preparation", "task-tester", ...). */
export type LeaseActivity = {
  kind: string;
  /** The claimed unit: a task, plan, review or action id. */
  unitId: string;
  projectId: string | null;
  startedAt: number;
};

export type LeaseResult = LeaseActivity & { endedAt: number; error: string | null };

export type SchedulerActivity = {
  /** True while a scheduler is mounted in this window for some account and user. */
  running: boolean;
  current: LeaseActivity | null;
  last: LeaseResult | null;
  /** The last tick's error text; null after a tick without error. */
  error: string | null;
};

type Listener = (activity: SchedulerActivity) => void;

/** A store of one window's scheduler activity; subscribing returns the unsubscribe function. */
export function createSchedulerActivity(now: () => number = Date.now) {
  let state: SchedulerActivity = { running: false, current: null, last: null, error: null };
  const listeners = new Set<Listener>();
  const set = (next: Partial<SchedulerActivity>) => {
    state = { ...state, ...next };
    for (const listener of listeners) listener(state);
  };
  return {
    read: () => state,
    subscribe(listener: Listener): () => void {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    schedulerStarted: () => set({ running: true, error: null }),
    schedulerStopped: () => set({ running: false, current: null }),
    tickEnded: (error: string | null) => set({ error }),
    /** A lease was claimed; returns the function that records how it ended. */
    leaseClaimed(sessionKey: string, projectId: string | null): (error: string | null) => void {
      const [kind = "", unitId = ""] = sessionKey.split(":");
      const lease: LeaseActivity = { kind, unitId, projectId, startedAt: now() };
      set({ current: lease });
      return (error) =>
        set({
          current: state.current === lease ? null : state.current,
          last: { ...lease, endedAt: now(), error },
        });
    },
  };
}

export type SchedulerActivityStore = ReturnType<typeof createSchedulerActivity>;

/** This window's scheduler activity. */
export const schedulerActivity: SchedulerActivityStore = createSchedulerActivity();
