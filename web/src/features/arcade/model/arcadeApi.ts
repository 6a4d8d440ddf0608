// The backend calls of the arcade: one procedure for every command of a
// table, one for the ranking, and the table's change feed.
import { backendClient, callOfficeRpc } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import type { GameKind } from "./games";
import { parseSnapshot, type ArcadeSnapshot } from "./snapshot";

export type ArcadeAction =
  "sync" | "create" | "join" | "start" | "leave" | "flip" | "answer" | "word" | "guess" | "stroke" | "clear";

export type LeaderboardRow = {
  user_id: string;
  name: string;
  points: number;
  wins: number;
  played: number;
  best: number;
};

export async function arcadeCommand(
  accountId: string,
  zoneId: string,
  action: ArcadeAction,
  matchId: string | null,
  payload: Record<string, unknown>,
): Promise<ArcadeSnapshot> {
  const answer = await callOfficeRpc("office_arcade", {
    p_account_id: accountId,
    p_zone_id: zoneId,
    p_action: action,
    p_match_id: matchId,
    p_payload: payload,
  });
  return parseSnapshot(answer);
}

export async function loadLeaderboard(
  accountId: string,
  kind: GameKind | null,
  weekly: boolean,
): Promise<LeaderboardRow[]> {
  const rows = await callOfficeRpc<LeaderboardRow[] | null>("office_arcade_leaderboard", {
    p_account_id: accountId,
    p_kind: kind,
    p_weekly: weekly,
  });
  return Array.isArray(rows) ? rows : [];
}

/**
 * Calls `changed` on every change of a match at this table and whenever
 * changes may have been missed; `failed` hears of channel trouble.
 */
export function watchArcadeTable(
  accountId: string,
  zoneId: string,
  changed: () => void,
  failed: () => void,
): () => void {
  const channel = subscribeCatchingUp(
    backendClient
      .channel(`office-arcade:${accountId}:${zoneId}`)
      .on(
        "postgres_changes",
        { event: "*", schema: "public", table: "office_games", filter: `account_id=eq.${accountId}` },
        (change: { new?: { zone_id?: string }; old?: { zone_id?: string } }) => {
          if (change.new?.zone_id === zoneId || change.old?.zone_id === zoneId) changed();
        },
      ),
    changed,
    (state) => {
      if (state === "CHANNEL_ERROR" || state === "TIMED_OUT") failed();
    },
  );
  return () => void backendClient.removeChannel(channel);
}
