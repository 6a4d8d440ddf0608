import { beforeEach, describe, expect, it, vi } from "vitest";

// Every read of the columns answers the rows stored at the moment it is asked.
const stored = vi.hoisted(() => ({ rows: [] as { id: string; key: string }[], reads: 0 }));
vi.mock("@/platform/backend", async (original) => {
  const query = () => {
    stored.reads += 1;
    const answer = Promise.resolve({ data: [...stored.rows], error: null });
    const builder = { select: () => builder, eq: () => builder, order: () => builder, then: answer.then.bind(answer) };
    return builder;
  };
  const deleted = { eq: () => deleted, then: (done: (value: unknown) => void) => done({ data: null, error: null }) };
  return {
    ...(await original<typeof import("@/platform/backend")>()),
    backendClient: { from: () => ({ ...query(), delete: () => deleted }) },
  };
});

const { preloadAccountColumns, removeAccountColumn, takeAccountColumns } = await import("./accountColumns");

describe("account columns read ahead of the page", () => {
  beforeEach(() => {
    stored.rows = [{ id: "c1", key: "todo" }];
    stored.reads = 0;
    vi.useRealTimers();
  });

  it("serves the page's first read once, and reads afresh after it", async () => {
    preloadAccountColumns("acc-once");
    stored.rows = [...stored.rows, { id: "c2", key: "done" }];
    expect(await takeAccountColumns("acc-once")).toEqual([{ id: "c1", key: "todo" }]);
    expect(await takeAccountColumns("acc-once")).toHaveLength(2);
    expect(stored.reads).toBe(2);
  });

  it.each([
    ["a write of the account's columns in this window", async () => removeAccountColumn("acc-stale", "c1")],
    [
      "more than a few seconds",
      async () => {
        vi.useFakeTimers({ now: Date.now() + 6_000 });
      },
    ],
  ])("is not served after %s", async (_case, meanwhile) => {
    preloadAccountColumns("acc-stale");
    await meanwhile();
    stored.rows = [];
    expect(await takeAccountColumns("acc-stale")).toEqual([]);
  });
});
