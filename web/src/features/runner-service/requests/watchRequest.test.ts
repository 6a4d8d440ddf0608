import { afterEach, describe, expect, it, vi } from "vitest";

// The backend as the watcher sees it: one row read by id, realtime updates
// pushed by the test, and the stale-failing procedure's answer.
type Row = { status: string; result_message?: string | null; updated_at: string } | null;
const backend = {
  row: null as Row,
  staleAnswer: true,
  staleCalls: [] as string[],
  push: null as ((change: { new?: Record<string, unknown> }) => void) | null,
  notice: null as ((notice: { extension?: string; status?: string }) => void) | null,
  removed: 0,
};

vi.mock("@/platform/backend", () => ({
  backendClient: {
    channel: () => {
      const channel = {
        on: (kind: string, _filter: unknown, handler: never) => {
          if (kind === "system") backend.notice = handler;
          else backend.push = handler;
          return channel;
        },
        subscribe: () => channel,
      };
      return channel;
    },
    removeChannel: async () => void backend.removed++,
    from: () => ({
      select: () => ({ eq: () => ({ maybeSingle: async () => ({ data: backend.row, error: null }) }) }),
    }),
  },
  callOfficeRpc: async (name: string) => {
    backend.staleCalls.push(name);
    return backend.staleAnswer;
  },
}));

const { watchRequestRow } = await import("./watchRequest");

const fresh = () => new Date().toISOString();
const old = () => new Date(Date.now() - 150_000).toISOString();

function watch(repeatRunning = false) {
  const changes: Array<[string, string | null]> = [];
  const stop = watchRequestRow(
    { table: "t", channel: "c:", requestId: "r1", pollMs: 1000, failStaleRpc: "fail_stale", repeatRunning },
    (change) => changes.push([change.status, change.message]),
  );
  return { changes, stop };
}

afterEach(() => {
  vi.useRealTimers();
  Object.assign(backend, { row: null, staleAnswer: true, staleCalls: [], push: null, notice: null, removed: 0 });
});

describe("watching a request row", () => {
  it("reports changes once, and a final status once, then stops", async () => {
    vi.useFakeTimers();
    backend.row = { status: "pending", updated_at: fresh() };
    const { changes } = watch();
    await vi.advanceTimersByTimeAsync(0);
    backend.push!({ new: { status: "running" } });
    backend.row = { status: "running", updated_at: fresh() };
    await vi.advanceTimersByTimeAsync(1000);
    backend.push!({ new: { status: "completed", result_message: "fatto" } });
    backend.push!({ new: { status: "failed" } });
    expect(changes).toEqual([
      ["running", null],
      ["done", "fatto"],
    ]);
    expect(backend.removed).toBe(1);
  });

  it("reports running every time it is seen for a merge", async () => {
    vi.useFakeTimers();
    backend.row = { status: "running", updated_at: fresh() };
    const { changes, stop } = watch(true);
    await vi.advanceTimersByTimeAsync(0);
    backend.push!({ new: { status: "running" } });
    stop();
    expect(changes).toEqual([
      ["running", null],
      ["running", null],
    ]);
  });

  it("reads the row again when the server says changes may have been missed", async () => {
    vi.useFakeTimers();
    backend.row = { status: "pending", updated_at: fresh() };
    const { changes } = watch();
    await vi.advanceTimersByTimeAsync(0);
    backend.row = { status: "completed", result_message: "fatto", updated_at: fresh() };
    backend.notice!({ extension: "postgres_changes", status: "error" });
    await vi.advanceTimersByTimeAsync(0);
    expect(changes).toEqual([["done", "fatto"]]);
  });

  it.each([
    ["a vanished row is failed", null, true, [["failed", null]], []],
    [
      "a stale row the backend fails is failed",
      { status: "running", updated_at: old() },
      true,
      [["failed", null]],
      ["fail_stale"],
    ],
    ["a row the backend finds fresh is not", { status: "pending", updated_at: old() }, false, [], ["fail_stale"]],
  ])("%s", async (_what, row, staleAnswer, expected, calls) => {
    backend.row = row as Row;
    backend.staleAnswer = staleAnswer;
    const { changes, stop } = watch();
    await vi.waitFor(() => expect(changes.length + backend.staleCalls.length).toBeGreaterThan(0));
    stop();
    expect(changes).toEqual(expected);
    expect(backend.staleCalls).toEqual(calls);
  });
});
