// The persona's observation of the office for one account and user: the
// backend's snapshot, the open alerts and the latest failed mission, kept
// fresh by realtime changes, window focus and a one-minute timer. Reads of
// the same kind join the one running; a failure keeps the last data.
import { translate } from "@/platform/i18n/translator";
import type { Alert } from "../updates/updates";

export type ObservationScope = { accountId: string; userId: string };

export type OfficeSnapshot = Record<string, unknown>;

export type ObservationState = {
  snapshot: OfficeSnapshot | null;
  alerts: Alert[];
  missionError: string | null;
  error: string | null;
  loading: boolean;
  /** The time from which the user's briefing counts (set by the heartbeat). */
  since: string | null;
};

export type ObservationServices = {
  snapshot(scope: ObservationScope): Promise<OfficeSnapshot>;
  alerts(scope: ObservationScope): Promise<Alert[]>;
  missionError(scope: ObservationScope): Promise<string | null>;
  /** Calls `alertsChanged` or `officeChanged` on realtime changes; answers the unsubscribe. */
  watch(scope: ObservationScope, on: { alertsChanged(): void; officeChanged(): void }): () => void;
  acknowledge(scope: ObservationScope, key: string, at: string): Promise<void>;
  markBriefed(scope: ObservationScope, at: string): Promise<void>;
};

export const REALTIME_SETTLE_MS = 800;
export const REFRESH_MS = 60_000;

const INITIAL: ObservationState = {
  snapshot: null,
  alerts: [],
  missionError: null,
  error: null,
  loading: true,
  since: null,
};

export type ObservationStore = ReturnType<typeof createObservationStore>;

export function createObservationStore(scope: ObservationScope, services: ObservationServices) {
  let state = INITIAL;
  const listeners = new Set<() => void>();
  let snapshotRead: Promise<void> | null = null;
  let alertRead: Promise<void> | null = null;
  let stopWatching: (() => void) | null = null;
  const timers = new Map<string, number>();

  const set = (patch: Partial<ObservationState>) => {
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  };
  const failed = (failure: unknown) =>
    set({
      error: failure instanceof Error && failure.message ? failure.message : translate("tobbin.observeFailed"),
      loading: false,
    });

  const loadAlerts = () =>
    (alertRead ??= services
      .alerts(scope)
      .then((alerts) => set({ alerts }))
      .finally(() => {
        alertRead = null;
      }));

  const refresh = (): Promise<void> =>
    (snapshotRead ??= (async () => {
      const snapshot = await services.snapshot(scope);
      const [, missionError] = await Promise.all([loadAlerts(), services.missionError(scope)]);
      set({ snapshot, missionError, error: null, loading: false });
    })()
      .catch(failed)
      .finally(() => {
        snapshotRead = null;
      }));

  const readAlerts = () => loadAlerts().catch(failed);

  // Many changes in a burst make one read, 800 ms after the last of them.
  const settle = (name: string, read: () => void) => {
    window.clearTimeout(timers.get(name));
    timers.set(
      name,
      window.setTimeout(() => {
        timers.delete(name);
        read();
      }, REALTIME_SETTLE_MS),
    );
  };

  const onFocus = () => void refresh();
  let interval: number | undefined;

  return {
    getState: () => state,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    start() {
      stopWatching = services.watch(scope, {
        alertsChanged: () => settle("alerts", () => void readAlerts()),
        officeChanged: () => settle("office", () => void refresh()),
      });
      window.addEventListener("focus", onFocus);
      interval = window.setInterval(onFocus, REFRESH_MS);
      void refresh();
    },
    stop() {
      stopWatching?.();
      stopWatching = null;
      window.removeEventListener("focus", onFocus);
      window.clearInterval(interval);
      for (const timer of timers.values()) window.clearTimeout(timer);
      timers.clear();
    },
    refresh,
    /** Marks the alert read in the backend, then here. */
    async acknowledge(key: string) {
      const at = new Date().toISOString();
      await services.acknowledge(scope, key, at);
      set({ alerts: state.alerts.map((alert) => (alert.key === key ? { ...alert, readAt: at } : alert)) });
    },
    async markBriefed(at: string) {
      await services.markBriefed(scope, at);
      set({ since: at });
    },
    setSince(since: string) {
      set({ since });
    },
  };
}

/** Where the user's briefing starts: when last briefed, else last seen, else now. */
export function sinceOf(
  state: { last_briefed_at: string | null; last_seen_at: string | null } | null,
  now: string,
): string {
  return state?.last_briefed_at ?? state?.last_seen_at ?? now;
}
