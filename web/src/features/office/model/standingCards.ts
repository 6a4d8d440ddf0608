// The card under a person who stands on the floor: in their own room without
// a seat ("standing"), or looking round another room than their own
// ("visiting", naming the room of the zone call they are still in). The user's
// own card says how to sit down and make the shown room theirs.

/** A text of the floor's dictionaries with its values. */
export type CardText = { key: string; values?: Record<string, string> };
export type StandingCard = { label: CardText; hint: CardText | null };

export type StandingPerson = {
  self: boolean;
  /** The seat the person is drawn at; a seated person has no card. */
  seat: object | null;
  /** The room the person is drawn in. */
  roomId: string;
};

/**
 * The card of a person drawn standing, or null for a seated one. `ownRoomId`
 * is the room of the user's session; `callRoomName` the room of the user's
 * zone call, when there is one.
 */
export function standingCard(
  person: StandingPerson,
  ownRoomId: string | null,
  callRoomName: string | null,
): StandingCard | null {
  if (person.seat) return null;
  if (!person.self) return { label: { key: "office.standing" }, hint: null };
  if (!ownRoomId || ownRoomId === person.roomId)
    return { label: { key: "office.standing" }, hint: { key: "users.officeVisitMove" } };
  if (callRoomName === null) return { label: { key: "office.visiting" }, hint: { key: "users.officeVisitMove" } };
  const values = { room: callRoomName };
  return {
    label: { key: "office.visitingCall", values },
    hint: { key: "users.officeVisitCallMove", values },
  };
}

/**
 * The user drawn in the shown room while their session is in another one (a
 * flat view shows one room at a time): standing at the room's centre.
 */
export function visitorIn<P extends StandingPerson & { x: number; y: number }>(
  me: P | null,
  room: { id: string; x: number; y: number; w: number; h: number } | null,
): P | null {
  if (!me || !room || me.roomId === room.id) return null;
  return { ...me, roomId: room.id, seat: null, x: room.x + room.w / 2, y: room.y + room.h / 2 };
}
