import { describe, expect, it } from "vitest";
import { formatElapsed, runElapsedMs } from "./elapsedTime";

describe("elapsed time", () => {
  it.each([
    [0, "0s"],
    [59_999, "59s"],
    [61_000, "1m 1s"],
    [120_000, "2m"],
    [3_725_000, "1h 2m"],
    [7_200_000, "2h"],
  ])("%d ms is %s", (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });

  it("adds the running time to the stored time, never negative", () => {
    const now = Date.parse("2026-01-01T00:01:00Z");
    expect(runElapsedMs(1500.7, "2026-01-01T00:00:00Z", now)).toBe(61_500);
    expect(runElapsedMs(-5, "2026-01-01T00:02:00Z", now)).toBe(0);
    expect(runElapsedMs(NaN, null, now)).toBe(0);
  });
});
