import { vi } from "vitest";
import { describeCatchingUp } from "@/test/catchUpBackend";

vi.mock("@/platform/backend", async (original) =>
  (await import("@/test/catchUpBackend")).mockedBackend(await original<{ backendClient: object }>()),
);

const { backendClient } = await import("@/platform/backend");
const { CallSignalling, backendSignallingTransport } = await import("./signalling");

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
