import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { afterFrameIdle } from "./afterFrameIdle";
import { FOREGROUND_LIMIT_MS, foregroundGate } from "./foreground";

describe("work after the frame and the foreground gate", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => {
    foregroundGate.release();
    vi.useRealTimers();
  });

  it("waits while the gate is held, runs on release, and a cancelled wait never runs", async () => {
    foregroundGate.hold();
    const work = vi.fn();
    const cancelled = vi.fn();
    afterFrameIdle(work);
    const cancel = afterFrameIdle(cancelled);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(work).not.toHaveBeenCalled();
    cancel();
    foregroundGate.release();
    expect(work).toHaveBeenCalledOnce();
    expect(cancelled).not.toHaveBeenCalled();
  });

  it("runs after the frame when nothing holds it, and goes anyway once held past the limit", async () => {
    const free = vi.fn();
    afterFrameIdle(free);
    await vi.advanceTimersByTimeAsync(100);
    expect(free).toHaveBeenCalledOnce();
    foregroundGate.hold();
    const held = vi.fn();
    afterFrameIdle(held);
    await vi.advanceTimersByTimeAsync(FOREGROUND_LIMIT_MS - 100);
    expect(held).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(200);
    expect(held).toHaveBeenCalledOnce();
  });
});
