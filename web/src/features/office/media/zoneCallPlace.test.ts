import { describe, expect, it } from "vitest";
import { ZoneCallPlace, type ZoneJoinReply } from "./zoneCallPlace";

const table = { zoneKey: "zone:table", capacity: 4 };
const sofa = { zoneKey: "zone:sofa", capacity: 0 };

/** A place over a recording backend and room media; `replies` answers join_zone_call per zone. */
function setup({
  supported = true,
  replies = {} as Record<string, ZoneJoinReply>,
  mediaComesOn = true,
  mediaOnAlready = false,
} = {}) {
  const log: string[] = [];
  let mediaOn = mediaOnAlready;
  const place = new ZoneCallPlace({
    joinPlace: async (zoneKey, capacity) => {
      log.push(`join ${zoneKey} ${capacity}`);
      return replies[zoneKey] ?? { ok: true, room: { id: `room-${zoneKey}` } };
    },
    leavePlace: (roomId) => log.push(`leave ${roomId}`),
    mediaSupported: () => supported,
    mediaOn: () => mediaOn,
    joinMedia: async () => {
      log.push("media join");
      mediaOn = mediaComesOn;
    },
    leaveMedia: () => {
      log.push("media leave");
      mediaOn = false;
    },
    full: () => log.push("full"),
    changed: (held) => log.push(`held ${held?.roomId ?? "none"}`),
    log: (message) => log.push(message),
  });
  return { place, log, endMedia: () => (mediaOn = false) };
}

describe("the zone call place", () => {
  it("takes the place, then the media; another zone gives both up first", async () => {
    const { place, log } = setup();
    await place.want(table);
    await place.want(table);
    await place.want(sofa);
    await place.stop();
    expect(log).toEqual([
      "join zone:table 4",
      "held room-zone:table",
      "media join",
      "leave room-zone:table",
      "media leave",
      "held none",
      // An unknown capacity is not sent.
      "join zone:sofa null",
      "held room-zone:sofa",
      "media join",
      "leave room-zone:sofa",
      "media leave",
      "held none",
    ]);
  });

  it("a full zone says so once and is not asked again until the user sits elsewhere", async () => {
    const { place, log } = setup({ replies: { "zone:table": { ok: false, code: "full" } } });
    await place.want(table);
    await place.want(null);
    await place.want(table);
    await place.want(table);
    expect(log).toEqual(["join zone:table 4", "full", "join zone:table 4", "full"]);
  });

  it.each([
    [
      "in the browser the place is held without media",
      { supported: false },
      ["join zone:table 4", "held room-zone:table", "leave room-zone:table", "held none"],
    ],
    [
      "media already on stays the user's own",
      { mediaOnAlready: true },
      ["join zone:table 4", "held room-zone:table", "leave room-zone:table", "held none"],
    ],
    [
      "media that does not come on gives the place up",
      { mediaComesOn: false },
      ["join zone:table 4", "held room-zone:table", "media join", "leave room-zone:table", "held none"],
    ],
  ])("%s", async (_name, options, expected) => {
    const { place, log } = setup(options);
    await place.want(table);
    await place.want(table);
    await place.stop();
    expect(log).toEqual(expected);
  });

  it("media left by the user gives the place up, and is not joined again at the same zone", async () => {
    const { place, log, endMedia } = setup();
    await place.want(table);
    endMedia();
    await place.mediaEnded();
    await place.want(table);
    expect(log).toEqual([
      "join zone:table 4",
      "held room-zone:table",
      "media join",
      "leave room-zone:table",
      "held none",
    ]);
  });

  it("the old zone's media ending after a move keeps the new zone's place", async () => {
    const { place, log } = setup();
    await place.want(table);
    const moved = place.want(sofa);
    const ended = place.mediaEnded();
    await Promise.all([moved, ended]);
    expect(log.slice(-3)).toEqual(["join zone:sofa null", "held room-zone:sofa", "media join"]);
  });
});
