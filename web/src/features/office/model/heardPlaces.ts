// Places heard on the presence channel: after a seat move each app publishes
// where its user now sits, so that the others can show the move at once,
// before their roster read answers. The user id of a presence entry is
// stamped by the backend from the sender's token, so a session can speak
// only of its own user; the room, seat and status are the sender's word and
// hold only until a roster read begun after them answers.
import { isPersonStatus, type PersonStatus } from "@/features/presence";

/** Where the publishing user sits, as published in the presence payload. */
export type PublishedPlace = { room_id: string; seat_id: string | null; status: PersonStatus };
export type HeardPlace = { roomId: string; seatId: string | null; status: PersonStatus; heardAt: number };
export type HeardPlaces = ReadonlyMap<string, HeardPlace>;

/** The place of a presence entry, or null when it carries none or a malformed one. */
export function publishedPlaceOf(meta: Record<string, unknown>): PublishedPlace | null {
  const place = meta.place;
  if (typeof place !== "object" || place === null || Array.isArray(place)) return null;
  const { room_id: roomId, seat_id: seatId, status } = place as Record<string, unknown>;
  if (typeof roomId !== "string" || !roomId) return null;
  if (seatId !== null && (typeof seatId !== "string" || !seatId)) return null;
  if (!isPersonStatus(status)) return null;
  return { room_id: roomId, seat_id: seatId, status };
}

const placeKey = (place: PublishedPlace | null) =>
  place ? `${place.room_id}\u0000${place.seat_id ?? ""}\u0000${place.status}` : "";

export type PlaceNotice = { userId: string; place: PublishedPlace };

/**
 * Follows the places of the sessions on the channel and tells which changed
 * since the last sync. A session seen for the first time tells nothing (its
 * place may be older than the roster); one that leaves and joins again in
 * the next sync (how a changed entry arrives) keeps what it had.
 */
export function createPlaceWatch() {
  let known = new Map<string, string>();
  let absentOnce = new Set<string>();
  return {
    changed(sessions: ReadonlyArray<{ sessionId: string; userId: string; place: PublishedPlace | null }>) {
      const notices: PlaceNotice[] = [];
      const next = new Map<string, string>();
      for (const session of sessions) {
        const key = placeKey(session.place);
        const before = known.get(session.sessionId);
        if (session.place && before !== undefined && before !== key)
          notices.push({ userId: session.userId, place: session.place });
        next.set(session.sessionId, key);
      }
      const absent = new Set<string>();
      for (const [sessionId, key] of known)
        if (!next.has(sessionId) && !absentOnce.has(sessionId)) {
          next.set(sessionId, key);
          absent.add(sessionId);
        }
      known = next;
      absentOnce = absent;
      return notices;
    },
  };
}

/** The heard places with the notices added, each stamped with the time it was heard. */
export function withNotices(heard: HeardPlaces, notices: readonly PlaceNotice[], now: number): HeardPlaces {
  if (notices.length === 0) return heard;
  const next = new Map(heard);
  for (const { userId, place } of notices)
    next.set(userId, { roomId: place.room_id, seatId: place.seat_id, status: place.status, heardAt: now });
  return next;
}

/** The heard places a roster read begun at `readStartedAt` has not answered for yet. */
export function settledBy(heard: HeardPlaces, readStartedAt: number): HeardPlaces {
  if (![...heard.values()].some((place) => place.heardAt <= readStartedAt)) return heard;
  return new Map([...heard].filter(([, place]) => place.heardAt > readStartedAt));
}

type PlacedRow = { user_id: string; room_id: string; seat_id: string | null; status: string };

/**
 * The roster with the heard places over it: only people the roster lists,
 * moved only to rooms the viewer knows, the user's own row left alone.
 * Rows that do not change keep their object.
 */
export function rosterWithHeardPlaces<Row extends PlacedRow>(
  roster: Row[],
  heard: HeardPlaces,
  knownRoom: (roomId: string) => boolean,
  userId: string,
): Row[] {
  if (heard.size === 0) return roster;
  let changed = false;
  const rows = roster.map((row) => {
    const place = row.user_id === userId ? undefined : heard.get(row.user_id);
    if (!place || !knownRoom(place.roomId)) return row;
    if (row.room_id === place.roomId && row.seat_id === place.seatId && row.status === place.status) return row;
    changed = true;
    return { ...row, room_id: place.roomId, seat_id: place.seatId, status: place.status };
  });
  return changed ? rows : roster;
}
