// What the backend answers to every arcade command: the match at the table,
// the server's clock and, for the drawer alone, the word to draw.
import { isGameKind, type GameKind } from "./games";

export type ArcadeStatus = "lobby" | "playing" | "finished" | "cancelled";
export type ArcadePlayer = { id: string; name: string; score: number };
export type Stroke = { color: string; width: number; points: Array<[number, number]> };

export type ArcadeMatch = {
  id: string;
  kind: GameKind;
  status: ArcadeStatus;
  players: ArcadePlayer[];
  host_id: string;
  turn: number;
  round: number;
  revision: number;
  deadline: string | null;
  ends_at: string | null;
  state: Record<string, unknown>;
};

export type ArcadeSnapshot = { match: ArcadeMatch | null; server_now: string; secret_word: string | null };

const STATUSES: readonly ArcadeStatus[] = ["lobby", "playing", "finished", "cancelled"];

function parseMatch(value: unknown): ArcadeMatch | null {
  if (!value || typeof value !== "object") return null;
  const match = value as Record<string, unknown>;
  if (
    typeof match.id !== "string" ||
    !isGameKind(match.kind) ||
    !STATUSES.includes(match.status as ArcadeStatus) ||
    !Array.isArray(match.players) ||
    typeof match.revision !== "number" ||
    typeof match.round !== "number" ||
    typeof match.turn !== "number"
  )
    throw new Error("arcade.badSnapshot");
  return {
    id: match.id,
    kind: match.kind,
    status: match.status as ArcadeStatus,
    players: (match.players as ArcadePlayer[]).map(({ id, name, score }) => ({
      id,
      name: name || "",
      score: score ?? 0,
    })),
    host_id: String(match.host_id),
    turn: match.turn,
    round: match.round,
    revision: match.revision,
    deadline: typeof match.deadline === "string" ? match.deadline : null,
    ends_at: typeof match.ends_at === "string" ? match.ends_at : null,
    state: match.state && typeof match.state === "object" ? (match.state as Record<string, unknown>) : {},
  };
}

export function parseSnapshot(value: unknown): ArcadeSnapshot {
  const raw = (value ?? {}) as Record<string, unknown>;
  if (typeof raw.server_now !== "string") throw new Error("arcade.badSnapshot");
  return {
    match: parseMatch(raw.match),
    server_now: raw.server_now,
    secret_word: typeof raw.secret_word === "string" ? raw.secret_word : null,
  };
}

/** A snapshot replaces the shown one unless it is an older revision of the same match. */
export function acceptsSnapshot(current: ArcadeSnapshot | null, next: ArcadeSnapshot): boolean {
  const shown = current?.match;
  const incoming = next.match;
  return !shown || !incoming || shown.id !== incoming.id || incoming.revision >= shown.revision;
}

/** Whole seconds left until a server time, counted on the server's clock (never below 0). */
export function secondsLeft(until: string | null, serverNow: number): number {
  if (!until) return 0;
  return Math.max(0, Math.ceil((Date.parse(until) - serverNow) / 1000));
}

/** The server's time now: its stamp plus what elapsed here since the stamp arrived. */
export function serverTime(snapshot: ArcadeSnapshot, receivedAt: number, now: number): number {
  return Date.parse(snapshot.server_now) + (now - receivedAt);
}
