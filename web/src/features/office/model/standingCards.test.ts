import { describe, expect, it } from "vitest";
import { standingCard, visitorIn, type StandingCard, type StandingPerson } from "./standingCards";

const seat = { id: "desk-1:0" };
const me = (roomId: string, seated = false): StandingPerson => ({ self: true, seat: seated ? seat : null, roomId });
const move = { key: "users.officeVisitMove" };

describe("the cards of people standing on the floor", () => {
  it.each<[string, StandingPerson, string | null, string | null, StandingCard | null]>([
    ["the user seated in the room shown", me("a", true), "a", null, null],
    ["the user in their room without a seat", me("a"), "a", null, { label: { key: "office.standing" }, hint: move }],
    ["the user in no room yet", me("a"), null, null, { label: { key: "office.standing" }, hint: move }],
    [
      "another person without a seat",
      { self: false, seat: null, roomId: "a" },
      "a",
      null,
      { label: { key: "office.standing" }, hint: null },
    ],
    ["the user looking round another room", me("b"), "a", null, { label: { key: "office.visiting" }, hint: move }],
    [
      "the user looking round another room during the zone call of their own",
      me("b"),
      "a",
      "Sala riunioni",
      {
        label: { key: "office.visitingCall", values: { room: "Sala riunioni" } },
        hint: { key: "users.officeVisitCallMove", values: { room: "Sala riunioni" } },
      },
    ],
  ])("%s", (_, person, ownRoomId, callRoomName, card) => {
    expect(standingCard(person, ownRoomId, callRoomName)).toEqual(card);
  });

  it("stands the user at the centre of the room they look round, and nowhere else in their own", () => {
    const user = { ...me("a", true), x: 40, y: 40 };
    expect(visitorIn(user, { id: "b", x: 600, y: 0, w: 400, h: 300 })).toEqual({
      ...user,
      roomId: "b",
      seat: null,
      x: 800,
      y: 150,
    });
    expect(visitorIn(user, { id: "a", x: 0, y: 0, w: 400, h: 300 })).toBeNull();
    expect(visitorIn(null, { id: "b", x: 600, y: 0, w: 400, h: 300 })).toBeNull();
  });
});
