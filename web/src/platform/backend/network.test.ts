import { afterEach, describe, expect, it, vi } from "vitest";
import { isNetworkError, isRetryableError, settleWithin } from "./network";

describe("isNetworkError", () => {
  it.each([
    [new TypeError("anything"), true],
    [new Error("Failed to fetch"), true],
    [{ message: "TypeError: Load failed" }, true],
    ["NetworkError when attempting to fetch resource.", true],
    [new Error("Network request failed"), true],
    [new Error("The Internet connection appears to be offline."), true],
    [new Error("Non fai parte di questo account."), false],
    [{ message: 42 }, false],
    [null, false],
  ])("%s -> %s", (error, expected) => {
    expect(isNetworkError(error)).toBe(expected);
  });
});

describe("isRetryableError", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("retries network failures while online, and everything while offline", () => {
    vi.stubGlobal("navigator", { onLine: true });
    expect(isRetryableError(new Error("Failed to fetch"))).toBe(true);
    expect(isRetryableError(new Error("Ruolo non valido."))).toBe(false);
    vi.stubGlobal("navigator", { onLine: false });
    expect(isRetryableError(new Error("Ruolo non valido."))).toBe(true);
  });
});

describe("settleWithin", () => {
  afterEach(() => vi.useRealTimers());

  it("gives the value when it comes in time, nothing when the time passes first", async () => {
    vi.useFakeTimers();
    const late = settleWithin(new Promise((resolve) => setTimeout(() => resolve("late"), 500)), 100);
    const early = settleWithin(new Promise((resolve) => setTimeout(() => resolve("early"), 50)), 100);
    await vi.advanceTimersByTimeAsync(600);
    await expect(early).resolves.toBe("early");
    await expect(late).resolves.toBeUndefined();
  });

  it("rejects with a failure before the time passes, ignores one after", async () => {
    vi.useFakeTimers();
    const early = settleWithin(Promise.reject(new Error("no")), 100);
    const late = settleWithin(new Promise((_, reject) => setTimeout(() => reject(new Error("late")), 500)), 100);
    await expect(early).rejects.toThrow("no");
    await vi.advanceTimersByTimeAsync(600);
    await expect(late).resolves.toBeUndefined();
  });
});
