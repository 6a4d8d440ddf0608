// The live list of computers a user may send work to, for the board's
// runner pickers: read at once and every 15 s, again on every change of
// the runner rows, and re-checked every 5 s for who is still online.
import { useEffect, useState } from "react";
import { useAuth } from "@/features/auth";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { loadDesktopRunners, loadOwnDesktopRunners, loadRunGrantOwners, loadUnavailableUserIds } from "../api/runners";
import { mayUseRunnerOf, onlineRunners, RUNNER_REFRESH_MS } from "../model/runners";

export const RUNNER_RECHECK_MS = 5_000;

export type LiveRunner = {
  id: string;
  device_id: string;
  label: string;
  platform: string | null;
  last_seen: string;
  project_ids: string[];
  /** The agent providers the computer offers. */
  providers: string[];
  owner_name: string | null;
  user_id: string;
};

type Loaded = { runners: LiveRunner[]; unavailable: string[] };

async function loadUsable(userId: string, accountId: string | null | undefined): Promise<Loaded> {
  if (!accountId) {
    const own = await loadOwnDesktopRunners(userId);
    return {
      runners: own.map((runner) => ({ ...runner, owner_name: null, user_id: userId })),
      unavailable: [],
    };
  }
  const granted = await loadRunGrantOwners(userId).catch(() => [] as string[]);
  // The unavailable owners are read once, here: `visible` leaves their computers out.
  const [entries, unavailable] = await Promise.all([
    loadDesktopRunners({
      accountId,
      includeOwnUserId: userId,
      grantedOwnerIds: granted,
      includeUnavailableOwners: true,
    }),
    loadUnavailableUserIds(accountId),
  ]);
  const runners = entries
    .filter((entry) => mayUseRunnerOf(entry.user_id, userId, granted))
    .map((entry) => ({
      id: entry.id,
      device_id: entry.device_id,
      label: entry.label,
      platform: entry.platform,
      last_seen: entry.last_seen,
      project_ids: entry.project_ids,
      providers: entry.providers,
      owner_name: entry.user_id === userId ? null : entry.owner_name,
      user_id: entry.user_id,
    }));
  return { runners, unavailable };
}

function visible(loaded: Loaded, userId: string): LiveRunner[] {
  return onlineRunners(loaded.runners).filter(
    (runner) => runner.user_id === userId || !loaded.unavailable.includes(runner.user_id),
  );
}

export function useDesktopRunners(enabled: boolean, accountId?: string | null) {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [loaded, setLoaded] = useState<Loaded>({ runners: [], unavailable: [] });
  const [loading, setLoading] = useState(false);
  const [, setTick] = useState(0);
  const active = enabled && userId !== null;

  useEffect(() => {
    if (!active || !userId) {
      setLoaded({ runners: [], unavailable: [] });
      setLoading(false);
      return;
    }
    let alive = true;
    const reload = () => {
      void loadUsable(userId, accountId)
        .then((next) => alive && setLoaded(next))
        // A failed read keeps the list shown before it.
        .catch(() => undefined)
        .finally(() => alive && setLoading(false));
    };
    setLoading(true);
    reload();
    const refresh = window.setInterval(reload, RUNNER_REFRESH_MS);
    const recheck = window.setInterval(() => setTick((tick) => tick + 1), RUNNER_RECHECK_MS);
    const channel = subscribeCatchingUp(
      createUniqueChannel(`desktop-runners:${userId}:${accountId || "own"}`, backendClient).on(
        "postgres_changes",
        {
          event: "*",
          schema: "public",
          table: "desktop_runners",
          filter: accountId ? undefined : `user_id=eq.${userId}`,
        },
        reload,
      ),
      reload,
    );
    return () => {
      alive = false;
      window.clearInterval(refresh);
      window.clearInterval(recheck);
      void backendClient.removeChannel(channel);
    };
  }, [active, userId, accountId]);

  return { runners: active && userId ? visible(loaded, userId) : [], loading: active && loading };
}
