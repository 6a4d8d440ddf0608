import { describe, expect, it } from "vitest";
import { createOfficeItem, itemSeats, type OfficeItem } from "./officeItems";
import { zoneCallTarget } from "./zoneCalls";

const meetingAt = (id: string, x: number): OfficeItem => ({
  ...createOfficeItem("meeting", x, 100),
  id,
  seats: [{ id: `${id}-seat`, dx: 0, dy: 0, shared: true }],
});
const meeting = meetingAt("table", 100);
const quiet: OfficeItem = { ...meetingAt("quiet", 400), autoCall: false };
const items = [meeting, quiet];
const seats = items.flatMap(itemSeats);
const seatOf = (item: OfficeItem) => itemSeats(item)[0].id;

describe("the zone call the user belongs in", () => {
  it.each([
    ["alone at the table", { me: seatOf(meeting) }, null],
    [
      "with a colleague at the table",
      { me: seatOf(meeting), ann: seatOf(meeting) },
      { zoneKey: "zone:table", capacity: 4 },
    ],
    ["with a colleague at a zone whose automatic call is off", { me: seatOf(quiet), ann: seatOf(quiet) }, null],
    ["seated nowhere", { me: null, ann: seatOf(meeting) }, null],
    ["while the colleague sits at another zone", { me: seatOf(meeting), ann: seatOf(quiet) }, null],
  ])("%s", (_, currentSeats, expected) => {
    expect(zoneCallTarget("me", currentSeats.me, seats, items, currentSeats)).toEqual(expected);
  });
});
