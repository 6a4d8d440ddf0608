// Places heard on the presence channel: after a seat move is saved each app
// broadcasts where its user now sits, so that the others can show the move at
// once, before their roster read answers. The sender's id is stamped by the
// backend from the sender's token, so a user can speak only of themself; the
// room, seat and status are the sender's word and hold only until a roster
// read begun after them answers.
import { isPersonStatus, type PersonStatus } from "@/features/presence";

/** Where the announcing user sits. */
export type PublishedPlace = { room_id: string; seat_id: string | null; status: PersonStatus };
export type HeardPlace = { roomId: string; seatId: string | null; status: PersonStatus; heardAt: number };
export type HeardPlaces = ReadonlyMap<string, HeardPlace>;

export type PlaceNotice = { userId: string; place: PublishedPlace };

/**
 * The move a place broadcast tells, or null when malformed. Its "from" is the
 * sender's id as the backend stamped it from their token, never the sender's own word.
 */
export function heardPlaceOf(payload: unknown): PlaceNotice | null {
  if (typeof payload !== "object" || payload === null || Array.isArray(payload)) return null;
  const { from, room_id: roomId, seat_id: seatId, status } = payload as Record<string, unknown>;
  if (typeof from !== "string" || !from) return null;
  if (typeof roomId !== "string" || !roomId) return null;
  if (seatId !== null && (typeof seatId !== "string" || !seatId)) return null;
  if (!isPersonStatus(status)) return null;
  return { userId: from, place: { room_id: roomId, seat_id: seatId, status } };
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
