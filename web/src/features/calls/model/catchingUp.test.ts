import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it, vi } from "vitest";
import { describeCatchingUp } from "@/test/catchUpBackend";

vi.mock("@/platform/backend", async (original) =>
  (await import("@/test/catchUpBackend")).mockedBackend(await original<{ backendClient: object }>()),
);

const { backendClient } = await import("@/platform/backend");
const { CallSignalling, backendSignallingTransport } = await import("./signalling");
const { backendGroupCalls } = await import("./groupBackend");

const call = (id: string, status: string, mine = false) => ({
  id,
  caller_id: mine ? "u1" : "peer",
  callee_id: mine ? "peer" : "u1",
  status,
});

describeCatchingUp([
  {
    // A ring that came, an answer and an end that went by while away; my own ringing call tells nothing.
    name: "direct calls",
    rows: {
      calls: [call("c1", "ringing"), call("c2", "active", true), call("c3", "ended"), call("c4", "ringing", true)],
    },
    follow: (seen) => {
      const signalling = new CallSignalling("u1", backendSignallingTransport(backendClient, "u1"));
      signalling.onEvent((event) => seen(event.type, "call" in event ? event.call.id : event.callId));
      void signalling.start();
      return () => void signalling.stop();
    },
    reported: [
      ["call_invite", "c1"],
      ["call_accept", "c2"],
      ["call_end", "c3"],
      ["call_invite", "c1"],
      ["call_accept", "c2"],
      ["call_end", "c3"],
    ],
  },
]);

// A client with one channel whose statuses the test gives.
function clientWithChannel() {
  let status: (status: string) => void = () => undefined;
  const channel = {
    on: () => channel,
    subscribe: (callback: (status: string) => void) => ((status = callback), channel),
  };
  const client = { channel: () => channel, removeChannel: vi.fn(async () => "ok") };
  return { client: client as unknown as SupabaseClient, status: (next: string) => status(next) };
}

describe("the calls' change channels", () => {
  const subscribers = [
    [
      "direct calls",
      (client: SupabaseClient) => backendSignallingTransport(client, "u1").subscribeCalls(vi.fn(), vi.fn()),
    ],
    [
      "group calls",
      (client: SupabaseClient) => backendGroupCalls(client, "u1", null).subscribe(vi.fn(), vi.fn(), vi.fn()),
    ],
  ] as const;

  it.each(subscribers)("%s: a cut after joining leaves the channel to rejoin", async (_name, subscribe) => {
    const { client, status } = clientWithChannel();
    const subscribed = subscribe(client);
    status("SUBSCRIBED");
    await subscribed;
    status("CHANNEL_ERROR");
    status("TIMED_OUT");
    expect(client.removeChannel).not.toHaveBeenCalled();
  });

  it.each(subscribers)("%s: a first join that fails removes the channel", async (_name, subscribe) => {
    const { client, status } = clientWithChannel();
    const subscribed = subscribe(client);
    status("CHANNEL_ERROR");
    await expect(subscribed).rejects.toThrow(/subscribe-failed/);
    expect(client.removeChannel).toHaveBeenCalledOnce();
  });
});
