// The signed-in user's notification preferences in this window, read again
// when the window comes back into focus (another window may have changed them).
import { useEffect, useMemo, useSyncExternalStore } from "react";
import {
  createPreferencesStore,
  type PreferenceScope,
  type PreferenceServices,
  type PreferencesState,
} from "./preferences";
import { LIVE_PREFERENCES } from "./preferencesApi";

const NOTHING: PreferencesState = { rows: [], loading: true, error: null };
const noSubscription = () => () => undefined;

export function usePreferences(scope: PreferenceScope | null, services: PreferenceServices = LIVE_PREFERENCES) {
  const accountId = scope?.accountId ?? null;
  const userId = scope?.userId ?? null;
  const store = useMemo(
    () => (accountId && userId ? createPreferencesStore({ accountId, userId }, services) : null),
    [accountId, userId, services],
  );
  useEffect(() => {
    if (!store) return;
    void store.load();
    const reload = () => void store.load();
    window.addEventListener("focus", reload);
    return () => window.removeEventListener("focus", reload);
  }, [store]);
  const state = useSyncExternalStore(store?.subscribe ?? noSubscription, store?.getState ?? (() => NOTHING));
  return { ...state, store };
}

export type Preferences = ReturnType<typeof usePreferences>;
