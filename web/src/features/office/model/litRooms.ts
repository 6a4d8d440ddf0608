// Which rooms of the floor are lit: where someone is, or where the user is
// walking (else the user's own room).

type Box = { id: string; x: number; y: number; w: number; h: number };

export type LitRoomsInput = {
  rooms: readonly Box[];
  /** The room the user has joined, if any. */
  ownRoomId: string | null;
  /** Where the user's avatar is while it walks. */
  walker: { x: number; y: number } | null;
  /** The current room of everyone else present: other users, and the agents and people placed or waiting. */
  othersRoomIds: ReadonlyArray<string | null>;
};

/** The room a plan point stands in (the first of the floor's order that holds it). */
export function roomAt(rooms: readonly Box[], point: { x: number; y: number }): string | null {
  const room = rooms.find(
    (box) => point.x >= box.x && point.x <= box.x + box.w && point.y >= box.y && point.y <= box.y + box.h,
  );
  return room?.id ?? null;
}

/** The lit rooms' ids, in the floor's order. */
export function litRoomIds({ rooms, ownRoomId, walker, othersRoomIds }: LitRoomsInput): string[] {
  const userRoom = (walker && roomAt(rooms, walker)) ?? ownRoomId;
  const occupied = new Set(othersRoomIds);
  return rooms.filter((room) => room.id === userRoom || occupied.has(room.id)).map((room) => room.id);
}
