import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "@/platform/i18n/translator";

type Handler = (payload?: unknown) => void;
const subscriptions: {
  name: string;
  filters: Record<string, unknown>[];
  handlers: Handler[];
  status?: (s: string) => void;
}[] = [];
const removed: unknown[] = [];
const reads: { accountId: string; resolve: (rows: unknown[]) => void; reject: (error: Error) => void }[] = [];
const toastError = vi.fn();

function fakeChannel(name: string) {
  const entry = {
    name,
    filters: [] as Record<string, unknown>[],
    handlers: [] as Handler[],
    status: undefined as undefined | ((s: string) => void),
  };
  subscriptions.push(entry);
  const channel = {
    on(_kind: string, filter: Record<string, unknown>, handler: Handler) {
      entry.filters.push(filter);
      entry.handlers.push(handler);
      return channel;
    },
    subscribe(status: (s: string) => void) {
      entry.status = status;
      return channel;
    },
  };
  return channel;
}

vi.mock("@/platform/backend", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend")>()),
  backendClient: {
    channel: (name: string) => fakeChannel(name),
    removeChannel: async (channel: unknown) => {
      removed.push(channel);
    },
  },
}));
vi.mock("../api/accountColumns", () => ({
  takeAccountColumns: (accountId: string) =>
    new Promise((resolve, reject) => reads.push({ accountId, resolve, reject })),
  saveAccountColumn: vi.fn(),
  removeAccountColumn: vi.fn(),
  moveAccountColumn: vi.fn(),
}));
vi.mock("@/features/toasts", () => ({ toast: { error: (...args: unknown[]) => toastError(...args) } }));

const { useAccountColumnsState } = await import("./AccountColumnsProvider");

function row(key: string, accountId = "acc1") {
  return {
    id: key,
    account_id: accountId,
    key,
    title: key,
    description: null,
    color: null,
    agent_role: key === "run" ? "run" : "none",
    notify: false,
    sort_order: 0,
  };
}

beforeEach(() => {
  subscriptions.length = 0;
  reads.length = 0;
  removed.length = 0;
  toastError.mockReset();
});

describe("useAccountColumnsState", () => {
  it("subscribes to the account's columns and reloads on every change, on subscribing and on the server's reload notice", async () => {
    const { result } = renderHook(() => useAccountColumnsState("acc1"));
    expect(result.current.loading).toBe(true);
    const [channel] = subscriptions;
    expect(channel.name).toBe("account-columns:acc1");
    expect(channel.filters).toEqual([
      { event: "INSERT", schema: "public", table: "account_columns", filter: "account_id=eq.acc1" },
      { event: "UPDATE", schema: "public", table: "account_columns", filter: "account_id=eq.acc1" },
      { event: "DELETE", schema: "public", table: "account_columns" },
      {},
    ]);
    await act(async () => reads[0].resolve([row("todo"), row("run")]));
    expect(result.current.columnIds).toEqual(["todo", "run"]);
    expect(result.current.agentMap.run).toBe("run");
    expect(result.current.defs[0]).toMatchObject({ id: "todo", color: "#8d93a1", hintKey: null });

    act(() => channel.status?.("SUBSCRIBED"));
    act(() => channel.handlers[2]());
    expect(reads).toHaveLength(3);
    act(() => channel.handlers[3]({ extension: "postgres_changes", status: "ok" }));
    act(() => channel.handlers[3]({ extension: "postgres_changes", status: "error", message: "reload" }));
    expect(reads).toHaveLength(4);
  });

  it("drops a load that a newer one overtook", async () => {
    const { result } = renderHook(() => useAccountColumnsState("acc1"));
    act(() => subscriptions[0].handlers[0]());
    await act(async () => reads[1].resolve([row("fresh")]));
    await act(async () => reads[0].resolve([row("stale")]));
    expect(result.current.columnIds).toEqual(["fresh"]);
  });

  it("shows nothing of the previous account while the new one loads, and leaves its channel", async () => {
    const { result, rerender } = renderHook(({ id }) => useAccountColumnsState(id), { initialProps: { id: "acc1" } });
    await act(async () => reads[0].resolve([row("todo")]));
    rerender({ id: "acc2" });
    expect(result.current.columns).toEqual([]);
    expect(result.current.loading).toBe(true);
    expect(removed).toHaveLength(1);
    expect(subscriptions.at(-1)?.name).toBe("account-columns:acc2");
    await act(async () => reads.find((read) => read.accountId === "acc2")!.resolve([row("b", "acc2")]));
    expect(result.current.columnIds).toEqual(["b"]);
  });

  it("keeps the columns it has when a reload fails, and says so", async () => {
    const { result } = renderHook(() => useAccountColumnsState("acc1"));
    await act(async () => reads[0].resolve([row("todo")]));
    act(() => subscriptions[0].handlers[1]());
    await act(async () => reads[1].reject(new Error("")));
    await waitFor(() => expect(toastError).toHaveBeenCalledWith(translate("account.saveFailed")));
    expect(result.current.columnIds).toEqual(["todo"]);
  });
});
