import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createGate } from "@/ui/lazy/gate";
import { createSetUpHold, SETTLE_MS, type SetUpHold } from "./setUpHold";

const LIMIT = 10_000;
// A step tells the hold of the calls as they stand now, lets time pass, or stops it; then the gate is held or not.
type Step = ({ calls: [string, string, string][]; pressed?: boolean } | { wait: number } | { stop: true }) & {
  held: boolean;
};

const call = ([callId, phase, connection]: [string, string, string]) =>
  ({ callId, phase, connection }) as Parameters<SetUpHold["update"]>[0][number];

describe("the window's background work while a call is set up", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it.each<[string, Step[]]>([
    [
      "a call rung here and answered late: each stage gets the whole limit, and a call through lets go after the settle",
      [
        { calls: [["c", "ringing", "new"]], held: true },
        { wait: LIMIT - 1_000, held: true },
        { calls: [["c", "ringing", "new"]], pressed: true, held: true },
        { wait: LIMIT - 1_000, held: true },
        { calls: [["c", "connecting", "new"]], held: true },
        { wait: LIMIT - 1_000, held: true },
        { calls: [["c", "connecting", "connecting"]], held: true },
        { wait: LIMIT - 1_000, held: true },
        { calls: [["c", "connected", "connected"]], held: true },
        { wait: SETTLE_MS - 100, held: true },
        { calls: [["c", "connected", "connected"]], held: true },
        { wait: 200, held: false },
      ],
    ],
    [
      "a ring left alone lets go at the limit, and the answer holds again",
      [
        { calls: [["c", "ringing", "new"]], held: true },
        { wait: LIMIT + 1, held: false },
        { calls: [["c", "ringing", "new"]], held: false },
        { calls: [["c", "ringing", "new"]], pressed: true, held: true },
      ],
    ],
    [
      "the same stage told again does not hold past the limit",
      [
        { calls: [["c", "calling", "new"]], held: true },
        { wait: LIMIT - 1_000, held: true },
        { calls: [["c", "calling", "new"]], held: true },
        { wait: 1_001, held: false },
      ],
    ],
    [
      "a call set up while another settles holds on; one through beside one ringing keeps the hold",
      [
        { calls: [["a", "connecting", "connecting"]], held: true },
        { calls: [["a", "connected", "connected"]], held: true },
        { wait: SETTLE_MS - 100, held: true },
        {
          calls: [
            ["a", "connected", "connected"],
            ["b", "ringing", "new"],
          ],
          held: true,
        },
        { wait: 200, held: true },
        { calls: [["a", "connected", "connected"]], held: true },
        { wait: SETTLE_MS + 1, held: false },
      ],
    ],
    [
      "stopped, it lets go at once, settling or not",
      [
        { calls: [["a", "calling", "new"]], held: true },
        { calls: [["a", "ended", "closed"]], held: true },
        { stop: true, held: false },
        { wait: SETTLE_MS + 1, held: false },
        { calls: [["b", "calling", "new"]], held: true },
        { stop: true, held: false },
      ],
    ],
  ])("%s", async (_name, steps) => {
    const gate = createGate(LIMIT);
    const hold = createSetUpHold(gate);
    for (const [index, step] of steps.entries()) {
      if ("wait" in step) await vi.advanceTimersByTimeAsync(step.wait);
      else if ("stop" in step) hold.stop();
      else hold.update(step.calls.map(call), step.pressed ?? false);
      expect(gate.held, `step ${index + 1}`).toBe(step.held);
    }
  });
});
