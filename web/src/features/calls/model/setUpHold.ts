import type { Gate } from "@/ui/lazy/gate";
import { isSettingUp, type CallState } from "./callsController";

type Shown = Pick<CallState, "callId" | "phase" | "connection">;

/**
 * Holds the window's background work on `gate` while a call is being set up
 * or an answer is on its way to the controller, and lets it go when none
 * is. Each stage of a set-up (placed, ringing here, answered, connecting)
 * gets the gate's whole limit afresh: a call answered after a long ring
 * still goes first, while a stage that hangs lets the work go in the end.
 */
export function createSetUpHold(gate: Gate): (calls: readonly Shown[], accepting: boolean) => void {
  let stage = "";
  return (calls, accepting) => {
    const next = calls
      .filter(isSettingUp)
      .map((call) => `${call.callId}:${call.phase}:${call.connection}`)
      .concat(accepting ? ["answering"] : [])
      .join(" ");
    if (next === "") gate.release();
    else if (next !== stage) gate.hold(true);
    stage = next;
  };
}
