import type { Gate } from "@/ui/lazy/gate";
import { isSettingUp, type CallState } from "./callsController";

type Shown = Pick<CallState, "callId" | "phase" | "connection">;

/**
 * The held work waits this long more once the last call being set up is through: the page then shows
 * the call and the engine's first sound and picture, which would otherwise wait behind it.
 */
export const SETTLE_MS = 2_000;

export interface SetUpHold {
  /** The calls as they stand now, and whether a call or an answer pressed is on its way to the controller. */
  update(calls: readonly Shown[], pressed: boolean): void;
  /** Lets the work go at once (the calls are gone with the page's user). */
  stop(): void;
}

/**
 * Holds the window's background work on `gate` while a call is being set up
 * or a call or an answer pressed is on its way to the controller, and lets it go `settleMs`
 * after none is (held again for that time, should a stage have outlasted
 * the gate's limit). Each stage of a set-up (placed, ringing here, answered,
 * connecting) gets the gate's whole limit afresh: a call answered after a
 * long ring still goes first, while a stage that hangs lets the work go in
 * the end.
 */
export function createSetUpHold(gate: Gate, settleMs = SETTLE_MS): SetUpHold {
  let stage = "";
  let settling: ReturnType<typeof setTimeout> | undefined;
  const stopSettling = () => {
    clearTimeout(settling);
    settling = undefined;
  };
  return {
    update(calls, pressed) {
      const next = calls
        .filter(isSettingUp)
        .map((call) => `${call.callId}:${call.phase}:${call.connection}`)
        .concat(pressed ? ["pressed"] : [])
        .join(" ");
      if (next !== "") {
        stopSettling();
        if (next !== stage) gate.hold(true);
      } else if (stage !== "") {
        gate.hold(true);
        settling = setTimeout(() => {
          settling = undefined;
          gate.release();
        }, settleMs);
      } else if (settling === undefined) gate.release();
      stage = next;
    },
    stop() {
      stopSettling();
      stage = "";
      gate.release();
    },
  };
}
