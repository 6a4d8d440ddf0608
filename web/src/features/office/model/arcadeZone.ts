// The arcade table the user sits at, and whether enough people gather there
// for a game: the user and at least one more person at that same table.

export type ZoneSitter = {
  id: string;
  kind: "human" | "agent";
  roomId: string;
  zoneId: string | null;
  zoneType: string | null;
  self: boolean;
};

export type ArcadeGathering = { zoneId: string; roomId: string; playerIds: string[] };

export function arcadeGathering(people: readonly ZoneSitter[]): ArcadeGathering | null {
  const me = people.find((person) => person.self);
  if (!me || me.zoneType !== "arcade" || !me.zoneId) return null;
  const players = people.filter(
    (person) => person.kind === "human" && person.roomId === me.roomId && person.zoneId === me.zoneId,
  );
  return players.length >= 2
    ? { zoneId: me.zoneId, roomId: me.roomId, playerIds: players.map((person) => person.id).sort() }
    : null;
}
