import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSecondTicker } from "./ticker";

describe("createSecondTicker", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("ticks every listener once a second and stops when the last one leaves", () => {
    const ticker = createSecondTicker();
    const first = vi.fn();
    const second = vi.fn();
    const leaveFirst = ticker.subscribe(first);
    const leaveSecond = ticker.subscribe(second);
    vi.advanceTimersByTime(3000);
    expect(first).toHaveBeenCalledTimes(3);
    expect(second).toHaveBeenCalledTimes(3);
    leaveFirst();
    vi.advanceTimersByTime(1000);
    expect(first).toHaveBeenCalledTimes(3);
    expect(second).toHaveBeenCalledTimes(4);
    leaveSecond();
    expect(vi.getTimerCount()).toBe(0);
  });
});
