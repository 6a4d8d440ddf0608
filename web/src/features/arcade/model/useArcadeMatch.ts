// The arcade table's match for this window: synced at once, on every change
// of the table, every 5 s while the page is visible and on focus; the clock
// follows the server's and one sync is sent when a deadline passes.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { arcadeCommand, watchArcadeTable } from "./arcadeApi";
import { createMatchStore } from "./matchStore";
import { secondsLeft, serverTime } from "./snapshot";

export function useArcadeMatch(accountId: string, zoneId: string) {
  const store = useMemo(
    () => createMatchStore((action, matchId, payload) => arcadeCommand(accountId, zoneId, action, matchId, payload)),
    [accountId, zoneId],
  );
  const view = useSyncExternalStore(store.subscribe, store.get);

  useEffect(() => {
    void store.sync();
    const stop = watchArcadeTable(accountId, zoneId, () => void store.sync(), store.reportChannelTrouble);
    const timer = setInterval(() => {
      if (document.visibilityState === "visible") void store.sync();
    }, 5000);
    const wake = () => {
      if (document.visibilityState === "visible") void store.sync();
    };
    window.addEventListener("focus", wake);
    document.addEventListener("visibilitychange", wake);
    return () => {
      stop();
      clearInterval(timer);
      window.removeEventListener("focus", wake);
      document.removeEventListener("visibilitychange", wake);
    };
  }, [store, accountId, zoneId]);

  const match = view.snapshot?.match ?? null;
  const playing = match?.status === "playing";
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!playing) return;
    const timer = setInterval(() => setNow(Date.now()), 200);
    return () => clearInterval(timer);
  }, [playing]);

  const server = view.snapshot ? serverTime(view.snapshot, view.receivedAt, now) : now;
  const moveLeft = playing ? secondsLeft(match.deadline, server) : 0;
  const matchLeft = playing ? secondsLeft(match.ends_at, server) : 0;
  const due = playing && (moveLeft === 0 || matchLeft === 0) ? `${match.id}:${match.revision}:${match.deadline}` : null;
  useEffect(() => {
    if (due) void store.sync();
  }, [due, store]);

  return { ...view, match, moveLeft, matchLeft, sync: store.sync, command: store.command };
}

export type ArcadeMatchState = ReturnType<typeof useArcadeMatch>;
