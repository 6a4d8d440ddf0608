import { describe, expect, it } from "vitest";
import {
  heardPlaceOf,
  rosterWithHeardPlaces,
  settledBy,
  withNotices,
  type HeardPlaces,
  type PublishedPlace,
} from "./heardPlaces";

const place = (seat: string | null, room = "r1", status: PublishedPlace["status"] = "online"): PublishedPlace => ({
  room_id: room,
  seat_id: seat,
  status,
});

describe("place broadcasts", () => {
  const move = { from: "u1", room_id: "r1", seat_id: "d1:0", status: "brb" };
  it.each([
    ["a full move", move, { userId: "u1", place: place("d1:0", "r1", "brb") }],
    ["standing up", { ...move, seat_id: null, status: "online" }, { userId: "u1", place: place(null) }],
    ["no sender", { ...move, from: null }, null],
    ["a list", [move], null],
    ["no payload", undefined, null],
    ["no room", { ...move, room_id: undefined }, null],
    ["an empty seat id", { ...move, seat_id: "" }, null],
    ["a numeric seat id", { ...move, seat_id: 4 }, null],
    ["an unknown status", { ...move, status: "away" }, null],
  ])("reads %s", (_, payload, expected) => {
    expect(heardPlaceOf(payload)).toEqual(expected);
  });
});

describe("heard places over the roster", () => {
  const row = (user: string, seat: string | null, room = "r1") => ({
    user_id: user,
    room_id: room,
    seat_id: seat,
    status: "online",
    name: user,
    avatar: null,
  });
  const roster = [row("me", "d0:0"), row("u1", "d1:0"), row("u2", "d2:0")];
  const rooms = new Set(["r1", "r2"]);
  const heardOf = (entries: Array<[string, PublishedPlace]>, at = 10): HeardPlaces =>
    withNotices(
      new Map(),
      entries.map(([userId, heard]) => ({ userId, place: heard })),
      at,
    );

  it.each([
    ["moves a colleague to the heard seat", [["u1", place("d5:0")]], { u1: ["r1", "d5:0"] }],
    ["moves a colleague to another known room", [["u1", place("d9:0", "r2")]], { u1: ["r2", "d9:0"] }],
    ["stands a colleague up", [["u2", place(null)]], { u2: ["r1", null] }],
    ["leaves a room the viewer does not know", [["u1", place("d5:0", "elsewhere")]], {}],
    ["leaves the user's own row to their session", [["me", place("d5:0")]], {}],
    ["adds nobody the roster does not list", [["stranger", place("d5:0")]], {}],
  ] as Array<[string, Array<[string, PublishedPlace]>, Record<string, [string, string | null]>]>)(
    "%s",
    (_, entries, moved) => {
      const shown = rosterWithHeardPlaces(roster, heardOf(entries), (id) => rooms.has(id), "me");
      const expected = roster.map((entry) =>
        moved[entry.user_id] ? { ...entry, room_id: moved[entry.user_id][0], seat_id: moved[entry.user_id][1] } : entry,
      );
      expect(shown).toEqual(expected);
      // rows that do not move keep their object, and with nothing moved the roster keeps its own
      shown.forEach((entry, index) => {
        if (!moved[entry.user_id]) expect(entry).toBe(roster[index]);
      });
      if (Object.keys(moved).length === 0) expect(shown).toBe(roster);
    },
  );

  it("holds a heard place until a roster read begun after it answers", () => {
    const heard = heardOf([["u1", place("d5:0")]], 100);
    expect(settledBy(heard, 99)).toBe(heard);
    expect(settledBy(heard, 100).size).toBe(0);
    const later = withNotices(heard, [{ userId: "u2", place: place(null) }], 200);
    expect([...settledBy(later, 150).keys()]).toEqual(["u2"]);
  });
});
