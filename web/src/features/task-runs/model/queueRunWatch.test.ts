import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  PAGE_TIMERS,
  QUEUE_RUN_TIMEOUT_MS,
  watchDesktopQueueRun,
  type QueueRunStatus,
  type QueueRunWatchDeps,
} from "./queueRunWatch";

/** A queue-run row whose settle is conditional on pending, as the backend's is. */
function row() {
  const state: QueueRunStatus = { status: "pending", message: null };
  const listeners = new Set<(status: QueueRunStatus) => void>();
  const deps: QueueRunWatchDeps = {
    read: async () => ({ ...state }),
    subscribe: (_id, listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    failIfPending: async (_id, message) => {
      if (state.status !== "pending") return false;
      Object.assign(state, { status: "failed", message });
      return true;
    },
    ...PAGE_TIMERS,
  };
  const answer = (status: string, message: string | null = null) => {
    if (state.status !== "pending") return false;
    Object.assign(state, { status, message });
    for (const listener of listeners) listener({ ...state });
    return true;
  };
  return { state, deps, answer, listeners };
}

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe("watchDesktopQueueRun", () => {
  it("reports the runner's answer once and stops listening", async () => {
    const { deps, answer, listeners } = row();
    const results: QueueRunStatus[] = [];
    watchDesktopQueueRun("q1", (result) => results.push(result), deps);
    await vi.advanceTimersByTimeAsync(3_000);
    answer("accepted", "Senza cartella: Blog");
    await vi.advanceTimersByTimeAsync(QUEUE_RUN_TIMEOUT_MS);
    expect(results).toEqual([{ status: "accepted", message: "Senza cartella: Blog" }]);
    expect(listeners.size).toBe(0);
  });

  it("settles a run nobody answered failed, and a late accept is refused", async () => {
    const { deps, answer, state } = row();
    const results: QueueRunStatus[] = [];
    watchDesktopQueueRun("q1", (result) => results.push(result), deps);
    await vi.advanceTimersByTimeAsync(QUEUE_RUN_TIMEOUT_MS);
    expect(results).toEqual([{ status: "failed", message: "Il computer non ha risposto." }]);
    expect(state.status).toBe("failed");
    expect(answer("accepted")).toBe(false);
  });

  it("reports the answer that beat the time-out to the row", async () => {
    const { deps, state } = row();
    // no updates and no polls arrive: only the time-out reads the row again
    deps.subscribe = () => () => undefined;
    deps.setInterval = () => () => undefined;
    const results: QueueRunStatus[] = [];
    watchDesktopQueueRun("q1", (result) => results.push(result), deps);
    await vi.advanceTimersByTimeAsync(QUEUE_RUN_TIMEOUT_MS - 1_000);
    // accepted between the last poll and the timer
    Object.assign(state, { status: "accepted", message: null });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(results).toEqual([{ status: "accepted", message: null }]);
  });
});
