import { describe, expect, it, vi } from "vitest";
import { createPresenceWatches, type PresenceChannel, type PresenceSource } from "./useAccountPresence";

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

describe("account presence watches", () => {
  it("shares one subscription between boards of one page and leaves it with the last", () => {
    const { source, channels, removed } = fakeSource();
    const watch = createPresenceWatches(source);
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = watch("acc", "u1", first);
    const stopSecond = watch("acc", "u1", second);

    const channel = channels.get("account-presence:acc")!;
    expect(channel.track).toHaveBeenCalledTimes(1);
    channel.state = { u1: [], u2: [] };
    channel.sync();
    expect(first).toHaveBeenLastCalledWith(new Set(["u1", "u2"]));
    expect(second).toHaveBeenLastCalledWith(new Set(["u1", "u2"]));

    stopFirst();
    expect(removed).toEqual([]);
    const late = vi.fn();
    const stopLate = watch("acc", "u1", late);
    expect(late).toHaveBeenLastCalledWith(new Set(["u1", "u2"]));
    stopSecond();
    stopLate();
    expect(removed).toEqual(["account-presence:acc"]);

    watch("acc", "u1", vi.fn());
    expect(channels.get("account-presence:acc")!.track).toHaveBeenCalledTimes(1);
  });
});
