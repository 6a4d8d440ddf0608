import { describe, expect, it } from "vitest";
import {
  createPlaceWatch,
  publishedPlaceOf,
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
const session = (sessionId: string, userId: string, seat: string | null | undefined) => ({
  sessionId,
  userId,
  place: seat === undefined ? null : place(seat),
});

describe("published places", () => {
  it.each([
    ["a full place", { place: { room_id: "r1", seat_id: "d1:0", status: "brb" } }, place("d1:0", "r1", "brb")],
    ["standing up", { place: { room_id: "r1", seat_id: null, status: "online" } }, place(null)],
    ["no place", {}, null],
    ["a place that is a list", { place: ["r1"] }, null],
    ["no room", { place: { seat_id: "d1:0", status: "online" } }, null],
    ["an empty seat id", { place: { room_id: "r1", seat_id: "", status: "online" } }, null],
    ["a numeric seat id", { place: { room_id: "r1", seat_id: 4, status: "online" } }, null],
    ["an unknown status", { place: { room_id: "r1", seat_id: "d1:0", status: "away" } }, null],
  ])("reads %s", (_, meta, expected) => {
    expect(publishedPlaceOf(meta)).toEqual(expected);
  });
});

describe("place watch", () => {
  it("tells a changed place, not a first sight nor an unchanged one", () => {
    const watch = createPlaceWatch();
    expect(watch.changed([session("s1", "u1", "d1:0"), session("s2", "u2", undefined)])).toEqual([]);
    expect(watch.changed([session("s1", "u1", "d1:0"), session("s2", "u2", "d2:0")])).toEqual([
      { userId: "u2", place: place("d2:0") },
    ]);
    expect(watch.changed([session("s1", "u1", "d1:0"), session("s2", "u2", "d2:0")])).toEqual([]);
  });

  it("keeps a session across the leave and join of a changed entry, and forgets one gone for two syncs", () => {
    const watch = createPlaceWatch();
    watch.changed([session("s1", "u1", "d1:0")]);
    expect(watch.changed([])).toEqual([]);
    expect(watch.changed([session("s1", "u1", "d3:0")])).toEqual([{ userId: "u1", place: place("d3:0") }]);
    watch.changed([]);
    watch.changed([]);
    // back after a long absence: a first sight again, which may be older than the roster
    expect(watch.changed([session("s1", "u1", "d4:0")])).toEqual([]);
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
