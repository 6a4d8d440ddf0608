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
    // A ring that came, an answer and an end that went by while joining and while away; my own ringing
    // call tells nothing.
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
      (client: SupabaseClient, missed: () => void) =>
        backendSignallingTransport(client, "u1").subscribeCalls(vi.fn(), missed),
    ],
    [
      "group calls",
      (client: SupabaseClient, missed: () => void) =>
        backendGroupCalls(client, "u1", null).subscribe(vi.fn(), vi.fn(), missed),
    ],
  ] as const;

  // The calls read nothing before their channel joins: a ring placed while it was joining comes with no event.
  const joins = [
    { statuses: ["SUBSCRIBED"], reads: 1 },
    { statuses: ["TIMED_OUT", "SUBSCRIBED"], reads: 1 },
    { statuses: ["SUBSCRIBED", "CHANNEL_ERROR", "SUBSCRIBED"], reads: 2 },
    { statuses: ["CLOSED", "TIMED_OUT", "SUBSCRIBED", "CHANNEL_ERROR", "SUBSCRIBED"], reads: 2 },
  ];
  const cases = subscribers.flatMap(([name, subscribe]) =>
    joins.map(({ statuses, reads }) => [name, statuses.join(" → "), subscribe, statuses, reads] as const),
  );

  it.each(cases)(
    "%s after %s: reads on the first join and every rejoin, and keeps the channel",
    async (_name, _shown, subscribe, statuses, reads) => {
      const { client, status } = clientWithChannel();
      const missed = vi.fn();
      const remove = await subscribe(client, missed);
      for (const next of statuses) status(next);
      expect(missed).toHaveBeenCalledTimes(reads);
      expect(client.removeChannel).not.toHaveBeenCalled();
      remove();
      expect(client.removeChannel).toHaveBeenCalledOnce();
    },
  );
});
