import { describe, expect, it } from "vitest";
import { arcadeGathering, type ZoneSitter } from "./arcadeZone";

const at = (id: string, zoneId: string | null, extra: Partial<ZoneSitter> = {}): ZoneSitter => ({
  id,
  kind: "human",
  roomId: "r1",
  zoneId,
  zoneType: zoneId?.startsWith("arcade") ? "arcade" : zoneId ? "desk" : null,
  self: false,
  ...extra,
});

describe("people gathering at an arcade table", () => {
  it.each([
    ["alone at the table", [at("me", "arcade-1", { self: true })], null],
    [
      "with a colleague at the same table",
      [at("me", "arcade-1", { self: true }), at("ann", "arcade-1")],
      { zoneId: "arcade-1", roomId: "r1", playerIds: ["ann", "me"] },
    ],
    ["with a colleague at another table", [at("me", "arcade-1", { self: true }), at("ann", "arcade-2")], null],
    [
      "with only an agent beside",
      [at("me", "arcade-1", { self: true }), at("bot", "arcade-1", { kind: "agent" })],
      null,
    ],
    [
      "with the same table id in another room",
      [at("me", "arcade-1", { self: true }), at("ann", "arcade-1", { roomId: "r2" })],
      null,
    ],
    ["at a desk with a colleague", [at("me", "desk-1", { self: true }), at("ann", "desk-1")], null],
  ])("%s", (_, people, expected) => {
    expect(arcadeGathering(people)).toEqual(expected);
  });
});
