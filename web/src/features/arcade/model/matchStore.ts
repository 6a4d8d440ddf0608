// The match at one arcade table as this window knows it. Commands run one at
// a time (a second one while one runs is dropped); every answer, of a sync or
// of a command, replaces the shown snapshot unless it is an older revision of
// the same match; a sync answer overtaken by a command's answer is dropped.
import { translate } from "@/platform/i18n/translator";
import type { ArcadeAction } from "./arcadeApi";
import { acceptsSnapshot, type ArcadeSnapshot } from "./snapshot";

export type MatchView = {
  snapshot: ArcadeSnapshot | null;
  /** Local time the snapshot arrived, for the server clock. */
  receivedAt: number;
  loading: boolean;
  busy: boolean;
  error: string | null;
};

export type Send = (
  action: ArcadeAction,
  matchId: string | null,
  payload: Record<string, unknown>,
) => Promise<ArcadeSnapshot>;

const messageOf = (failure: unknown, fallback: string) =>
  failure instanceof Error && failure.message ? failure.message : translate(fallback);

export function createMatchStore(send: Send, clock: () => number = Date.now) {
  let view: MatchView = { snapshot: null, receivedAt: 0, loading: true, busy: false, error: null };
  const listeners = new Set<() => void>();
  let commandsAnswered = 0;

  const set = (change: Partial<MatchView>) => {
    view = { ...view, ...change };
    listeners.forEach((listener) => listener());
  };
  const apply = (snapshot: ArcadeSnapshot) => {
    if (acceptsSnapshot(view.snapshot, snapshot)) set({ snapshot, receivedAt: clock(), loading: false, error: null });
    else set({ loading: false });
  };
  const matchId = () => view.snapshot?.match?.id ?? null;

  return {
    get: () => view,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async sync() {
      const before = commandsAnswered;
      try {
        const snapshot = await send("sync", matchId(), {});
        if (before === commandsAnswered) apply(snapshot);
      } catch {
        set({ loading: false, error: translate("arcade.syncFailed") });
      }
    },
    /** Runs a command; false when another is still running or it failed. */
    async command(action: Exclude<ArcadeAction, "sync">, payload: Record<string, unknown> = {}): Promise<boolean> {
      if (view.busy) return false;
      const match = view.snapshot?.match;
      const known = match && action !== "create" ? { round: match.round, revision: match.revision } : {};
      set({ busy: true, error: null });
      try {
        const snapshot = await send(action, action === "create" ? null : matchId(), { ...payload, ...known });
        commandsAnswered += 1;
        set({ busy: false });
        apply(snapshot);
        return true;
      } catch (failure) {
        set({ busy: false, error: messageOf(failure, "arcade.commandFailed") });
        return false;
      }
    },
    reportChannelTrouble() {
      set({ error: translate("arcade.channelFailed") });
    },
  };
}

export type MatchStore = ReturnType<typeof createMatchStore>;
