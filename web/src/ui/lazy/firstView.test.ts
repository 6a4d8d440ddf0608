import { afterEach, describe, expect, it, vi } from "vitest";
import { createFirstViewGate } from "./firstView";

describe("first view gate", () => {
  afterEach(() => vi.useRealTimers());

  it("runs work at once when nothing holds it, and held work once on release, cancelled work never", () => {
    const gate = createFirstViewGate();
    const ran: string[] = [];
    gate.whenReleased(() => ran.push("free"));
    expect(ran).toEqual(["free"]);
    gate.hold();
    gate.whenReleased(() => ran.push("held"));
    const cancel = gate.whenReleased(() => ran.push("cancelled"));
    cancel();
    expect(ran).toEqual(["free"]);
    gate.release();
    gate.release();
    expect(ran).toEqual(["free", "held"]);
    expect(gate.held).toBe(false);
  });

  it("opens by itself after its limit when the view never says it drew", () => {
    vi.useFakeTimers();
    const gate = createFirstViewGate(1000);
    const work = vi.fn();
    gate.hold();
    gate.whenReleased(work);
    vi.advanceTimersByTime(999);
    expect(work).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(work).toHaveBeenCalledOnce();
    expect(gate.held).toBe(false);
  });
});
