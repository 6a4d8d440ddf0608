import { describe, expect, it } from "vitest";
import type { OfficeItem } from "../model/officeItems";
import type { RoomParticipant } from "../runtime/officeTypes";
import { effectiveStarted, roomZone } from "./roomZone";

const person = (user_id: string, seat_id: string | null, zone_id = "stage"): RoomParticipant => ({
  user_id,
  name: user_id,
  session_id: `s-${user_id}`,
  zone_id,
  seat_id,
  in_call: false,
});
const zone = (seats?: OfficeItem["seats"]): OfficeItem => ({ id: "stage", type: "presentation", x: 0, y: 0, seats });

describe("presentation zone", () => {
  it.each([
    ["the first listed seat", zone([{ id: "front" }, { id: "back" }]), "front"],
    ["the zone id and :0 without seats", zone(), "stage:0"],
  ])("seats the presenter on %s", (_case, item, seat) => {
    const people = [person("me", "back"), person("p", seat)];
    expect(roomZone([item], people, "me")).toEqual({
      zoneId: "stage",
      zoneType: "presentation",
      zoneKey: "zone:stage",
      role: "viewer",
      presenterId: "p",
    });
    expect(roomZone([item], people, "p").role).toBe("presenter");
  });

  it("gives no role and no key outside a presentation zone", () => {
    const table: OfficeItem = { id: "t", type: "meeting", x: 0, y: 0 };
    expect(roomZone([table], [person("me", "t:1", "t")], "me")).toMatchObject({
      zoneKey: null,
      role: null,
      zoneType: "meeting",
    });
  });

  it.each([
    ["stored started by the seated presenter", true, "p", "p", true],
    ["not stored as started", false, "p", "p", false],
    ["started by someone who left the seat", true, "p", null, false],
    ["started by another than the one seated now", true, "p", "q", false],
  ])("runs the stage when %s", (_case, started, storedBy, seated, expected) => {
    expect(effectiveStarted({ started, message: "", imagePath: null, presenterId: storedBy }, seated)).toBe(expected);
  });
});
