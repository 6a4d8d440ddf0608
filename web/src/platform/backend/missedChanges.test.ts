import { describe, expect, it, vi } from "vitest";
import { subscribeCatchingUp, type SystemNotice } from "./missedChanges";

// A channel that records its listeners, so the test plays the server's part.
function fakeChannel() {
  const channel = {
    system: (_notice: SystemNotice) => {},
    status: (_status: string) => {},
    on(_type: "system", _filter: Record<string, never>, callback: (notice: SystemNotice) => void) {
      channel.system = callback;
      return channel;
    },
    subscribe(callback: (status: string) => void) {
      channel.status = callback;
      return channel;
    },
  };
  return channel;
}

describe("subscribeCatchingUp", () => {
  it("reloads on the server's reload notice and on every rejoin, never on the first join", () => {
    const channel = fakeChannel();
    const reload = vi.fn();
    const statuses: string[] = [];
    subscribeCatchingUp(channel, reload, (status) => statuses.push(status));
    channel.status("SUBSCRIBED");
    expect(reload).not.toHaveBeenCalled();
    channel.system({ extension: "postgres_changes", status: "ok", message: "Subscribed to PostgreSQL" });
    channel.system({ extension: "broadcast", status: "error", message: "broadcasts were dropped" });
    expect(reload).not.toHaveBeenCalled();
    channel.system({ extension: "postgres_changes", status: "error", message: "changes may have been missed: reload" });
    expect(reload).toHaveBeenCalledTimes(1);
    channel.status("CHANNEL_ERROR");
    channel.status("SUBSCRIBED");
    expect(reload).toHaveBeenCalledTimes(2);
    expect(statuses).toEqual(["SUBSCRIBED", "CHANNEL_ERROR", "SUBSCRIBED"]);
  });
});
