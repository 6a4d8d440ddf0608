// One observation store per account and user, shared by every component of
// the window that follows it and stopped with the last one; with the
// heartbeat on, the user's presence is recorded once a minute.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { LIVE_OBSERVATION, readPersonaState, touchPersonaState } from "./observationApi";
import {
  createObservationStore,
  sinceOf,
  type ObservationScope,
  type ObservationServices,
  type ObservationState,
  type ObservationStore,
} from "./observationStore";

export const HEARTBEAT_MS = 60_000;

type Shared = { store: ObservationStore; users: number };
const shared = new Map<string, Shared>();

const keyOf = (scope: ObservationScope) => `${scope.accountId}:${scope.userId}`;

/** The account's store, started for its first user; the returned function lets go of it. */
export function acquireObservation(
  scope: ObservationScope,
  services: ObservationServices = LIVE_OBSERVATION,
): [ObservationStore, () => void] {
  const key = keyOf(scope);
  let entry = shared.get(key);
  if (!entry) {
    entry = { store: createObservationStore(scope, services), users: 0 };
    shared.set(key, entry);
    entry.store.start();
  }
  entry.users += 1;
  const held = entry;
  let released = false;
  return [
    held.store,
    () => {
      if (released) return;
      released = true;
      held.users -= 1;
      if (held.users > 0) return;
      held.store.stop();
      if (shared.get(key) === held) shared.delete(key);
    },
  ];
}

export type Observation = ObservationState & {
  refresh(): Promise<void>;
  acknowledge(key: string): Promise<void>;
  markBriefed(at: string): Promise<void>;
};

const IDLE: ObservationState = {
  snapshot: null,
  alerts: [],
  missionError: null,
  error: null,
  loading: false,
  since: null,
};
const noStore = { subscribe: () => () => undefined, getState: () => IDLE };

export function useOfficeObservation(scope: ObservationScope | null, { heartbeat = false } = {}): Observation {
  const accountId = scope?.accountId ?? null;
  const userId = scope?.userId ?? null;
  const [store, setStore] = useState<ObservationStore | null>(null);
  useEffect(() => {
    if (!accountId || !userId) {
      setStore(null);
      return;
    }
    const [acquired, release] = acquireObservation({ accountId, userId });
    setStore(acquired);
    return release;
  }, [accountId, userId]);
  const state = useSyncExternalStore((store ?? noStore).subscribe, (store ?? noStore).getState);
  useHeartbeat(store && heartbeat && accountId && userId ? { store, scope: { accountId, userId } } : null);
  return useMemo(
    () => ({
      ...state,
      refresh: () => store?.refresh() ?? Promise.resolve(),
      acknowledge: (key: string) => store?.acknowledge(key) ?? Promise.resolve(),
      markBriefed: (at: string) => store?.markBriefed(at) ?? Promise.resolve(),
    }),
    [state, store],
  );
}

function useHeartbeat(target: { store: ObservationStore; scope: ObservationScope } | null) {
  const store = target?.store ?? null;
  const accountId = target?.scope.accountId ?? null;
  const userId = target?.scope.userId ?? null;
  useEffect(() => {
    if (!store || !accountId || !userId) return;
    const scope = { accountId, userId };
    let first = true;
    let beating = false;
    const beat = async () => {
      if (document.visibilityState === "hidden" || beating) return;
      beating = true;
      try {
        const now = new Date().toISOString();
        if (first) {
          store.setSince(sinceOf(await readPersonaState(scope), now));
          first = false;
        }
        await touchPersonaState(scope, now, Intl.DateTimeFormat().resolvedOptions().timeZone);
      } catch (failure) {
        console.error("Presenza di Tobbin:", failure);
      } finally {
        beating = false;
      }
    };
    void beat();
    const timer = window.setInterval(() => void beat(), HEARTBEAT_MS);
    const onVisibility = () => void beat();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [store, accountId, userId]);
}
