import { describe, expect, it, vi } from "vitest";
import { createPresenceWatches, presentPeople, type PresenceChannel, type PresenceSource } from "./presenceWatches";

/** A client that, like the real one, hands out one channel per topic and refuses listeners after subscribe. */
function fakeSource() {
  const channels = new Map<string, PresenceChannel & { sync(): void; state: Record<string, unknown> }>();
  const removed: string[] = [];
  const source: PresenceSource = {
    channel(topic) {
      const existing = channels.get(topic);
      if (existing) return existing;
      let subscribed = false;
      let onSync = () => {};
      const channel = {
        state: {} as Record<string, unknown>,
        on(_type: "presence", _filter: { event: "sync" }, callback: () => void) {
          if (subscribed) throw new Error("cannot add presence callbacks after subscribe()");
          onSync = callback;
          return channel;
        },
        subscribe(callback: (status: string) => void) {
          subscribed = true;
          callback("SUBSCRIBED");
        },
        track: vi.fn(async () => "ok"),
        presenceState: () => channel.state,
        sync: () => onSync(),
      };
      channels.set(topic, channel);
      return channel;
    },
    async removeChannel(channel) {
      for (const [topic, held] of channels) {
        if (held !== channel) continue;
        channels.delete(topic);
        removed.push(topic);
      }
    },
  };
  return { source, channels, removed };
}

const ids = (people: ReadonlyMap<string, unknown>) => [...people.keys()];

describe("account presence watches", () => {
  it("shares one subscription between the views of one page and leaves it with the last", () => {
    const { source, channels, removed } = fakeSource();
    const { watch } = createPresenceWatches(source);
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = watch("acc", "u1", { status: "online" }, first);
    const stopSecond = watch("acc", "u1", { status: "online" }, second);

    const channel = channels.get("account-presence:acc")!;
    expect(channel.track).toHaveBeenCalledTimes(1);
    channel.state = { u1: [{}], u2: [{ status: "dnd" }] };
    channel.sync();
    expect(ids(first.mock.lastCall![0])).toEqual(["u1", "u2"]);
    expect(ids(second.mock.lastCall![0])).toEqual(["u1", "u2"]);

    stopFirst();
    expect(removed).toEqual([]);
    const late = vi.fn();
    const stopLate = watch("acc", "u1", { status: "online" }, late);
    expect(ids(late.mock.lastCall![0])).toEqual(["u1", "u2"]);
    stopSecond();
    stopLate();
    expect(removed).toEqual(["account-presence:acc"]);

    watch("acc", "u1", { status: "online" }, vi.fn());
    expect(channels.get("account-presence:acc")!.track).toHaveBeenCalledTimes(1);
  });

  it("announces the chosen status, and a change of it, on the watched channel only", () => {
    const { source, channels } = fakeSource();
    const { watch, announce } = createPresenceWatches(source);
    announce("acc", { status: "dnd" });
    expect(channels.size).toBe(0);
    watch("acc", "u1", { status: "brb" }, vi.fn());
    const channel = channels.get("account-presence:acc")!;
    announce("acc", { status: "brb" });
    announce("acc", { status: "meeting" });
    expect(vi.mocked(channel.track).mock.calls.map(([payload]) => payload.status)).toEqual(["brb", "meeting"]);
  });
});

describe("presentPeople", () => {
  it("reads each person's last announced status and room, an unknown status as online", () => {
    const people = presentPeople({
      u1: [{ status: "dnd" }, { status: "brb", room_id: "r1" }],
      u2: [{ status: "asleep", room_id: "" }],
      u3: "not a list",
    });
    expect(Object.fromEntries(people)).toEqual({
      u1: { status: "brb", roomId: "r1" },
      u2: { status: "online", roomId: null },
      u3: { status: "online", roomId: null },
    });
  });
});
