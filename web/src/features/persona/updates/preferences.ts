// The user's notification preferences: one switch per type and channel, on
// unless a stored row turns it off. Changes show at once and are put back
// when the backend refuses them, unless a newer change came after.

export type PreferenceRow = { type: string; channel: string; enabled: boolean };
export type PreferenceScope = { accountId: string; userId: string };

export const PREFERENCE_TYPES = ["chat", "assignment", "due_soon", "overdue", "mention", "comment"] as const;
export const PREFERENCE_CHANNELS = ["in_app", "email"] as const;
/** The persona's own notices. */
export const AGENT_PREFERENCE = { type: "agent", channel: "in_app" } as const;
export const PREFERENCES_ERROR = "Errore preferenze";

export type PreferenceServices = {
  load(scope: PreferenceScope): Promise<PreferenceRow[]>;
  save(scope: PreferenceScope, row: PreferenceRow): Promise<void>;
};

export type PreferencesState = { rows: PreferenceRow[]; loading: boolean; error: string | null };

export function isPreferenceEnabled(rows: readonly PreferenceRow[], type: string, channel: string): boolean {
  return rows.find((row) => row.type === type && row.channel === channel)?.enabled ?? true;
}

function withRow(rows: readonly PreferenceRow[], next: PreferenceRow): PreferenceRow[] {
  const others = rows.filter((row) => row.type !== next.type || row.channel !== next.channel);
  return [...others, next];
}

const messageOf = (failure: unknown) => (failure instanceof Error && failure.message) || PREFERENCES_ERROR;

export function createPreferencesStore(scope: PreferenceScope, services: PreferenceServices) {
  let state: PreferencesState = { rows: [], loading: true, error: null };
  const listeners = new Set<() => void>();
  // The newest change of each switch: only that one may put its switch back.
  const latest = new Map<string, number>();
  let changes = 0;
  const set = (patch: Partial<PreferencesState>) => {
    state = { ...state, ...patch };
    for (const listener of listeners) listener();
  };

  return {
    getState: () => state,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async load() {
      set({ loading: true });
      try {
        set({ rows: await services.load(scope), loading: false, error: null });
      } catch (failure) {
        set({ loading: false, error: messageOf(failure) });
      }
    },
    isEnabled: (type: string, channel: string) => isPreferenceEnabled(state.rows, type, channel),
    async setPreference(type: string, channel: string, enabled: boolean) {
      const key = `${type}:${channel}`;
      const change = ++changes;
      latest.set(key, change);
      const before = isPreferenceEnabled(state.rows, type, channel);
      set({ rows: withRow(state.rows, { type, channel, enabled }), error: null });
      try {
        await services.save(scope, { type, channel, enabled });
      } catch (failure) {
        if (latest.get(key) !== change) return;
        set({ rows: withRow(state.rows, { type, channel, enabled: before }), error: messageOf(failure) });
      }
    },
  };
}

export type PreferencesStore = ReturnType<typeof createPreferencesStore>;
