import { beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "@/platform/i18n/translator";

const rpc = vi.fn();
vi.mock("./client", () => ({ backendClient: { rpc: (...args: unknown[]) => rpc(...args) } }));

const { OfficeRpcError, callOfficeRpc, fetchAllPages, fetchCountedPages, fetchInChunks, isAccessDeniedError } =
  await import("./results");

function rows(count: number, start = 0) {
  return Array.from({ length: count }, (_, index) => ({ n: start + index }));
}

describe("fetchAllPages", () => {
  it("reads on after a full page and stops at a shorter one", async () => {
    const reader = vi
      .fn()
      .mockResolvedValueOnce({ data: rows(1000), error: null })
      .mockResolvedValueOnce({ data: rows(1000, 1000), error: null })
      .mockResolvedValueOnce({ data: [], error: null });
    const result = await fetchAllPages(reader);
    expect(reader.mock.calls).toEqual([
      [0, 999],
      [1000, 1999],
      [2000, 2999],
    ]);
    expect(result.data).toHaveLength(2000);
    expect(result.data?.[1999]).toEqual({ n: 1999 });
  });

  it("answers the first error and no rows", async () => {
    const error = { message: "permesso negato", code: "42501" };
    const reader = vi
      .fn()
      .mockResolvedValueOnce({ data: rows(2), error: null })
      .mockResolvedValueOnce({ data: null, error });
    expect(await fetchAllPages(reader, 2)).toEqual({ data: null, error });
    expect(reader).toHaveBeenCalledTimes(2);
  });
});

describe("fetchCountedPages", () => {
  // A table of `total` rows (more appear after the first page when `grows`), read 1,000 at a time.
  function table(total: number, { counts = true, grows = 0 } = {}) {
    let size = total;
    return vi.fn(async (from: number, to: number, counted: boolean) => {
      const page = rows(Math.max(0, Math.min(to + 1, size) - from), from);
      if (counted) size += grows;
      return { data: page, error: null, count: counted && counts ? total : null };
    });
  }

  it.each([
    { case: "a short first page", total: 40, calls: [[0, 999, true]] },
    { case: "a full first page that holds them all", total: 1000, calls: [[0, 999, true]] },
    {
      case: "the pages the count leaves, asked for together",
      total: 2500,
      calls: [
        [0, 999, true],
        [1000, 1999, false],
        [2000, 2999, false],
      ],
    },
    {
      case: "a count filling its pages exactly, with one page more to tell nothing follows",
      total: 2000,
      calls: [
        [0, 999, true],
        [1000, 1999, false],
        [2000, 2999, false],
      ],
    },
  ])("reads every row of $case", async ({ total, calls }) => {
    const reader = table(total);
    const result = await fetchCountedPages(reader);
    expect(reader.mock.calls).toEqual(calls);
    expect(result.data).toEqual(rows(total));
  });

  it("reads on after the counted pages when rows were added meanwhile", async () => {
    const reader = table(1500, { grows: 1000 });
    const result = await fetchCountedPages(reader);
    expect(reader.mock.calls.map(([from]) => from)).toEqual([0, 1000, 2000]);
    expect(result.data).toEqual(rows(2500));
  });

  it("reads the pages in turn when no count came", async () => {
    const reader = table(2000, { counts: false });
    const result = await fetchCountedPages(reader);
    expect(reader.mock.calls.map(([from]) => from)).toEqual([0, 1000, 2000]);
    expect(result.data).toEqual(rows(2000));
  });

  it("answers the first error and no rows", async () => {
    const error = { message: "permesso negato", code: "42501" };
    const first = vi.fn().mockResolvedValue({ data: null, error, count: null });
    expect(await fetchCountedPages(first)).toEqual({ data: null, error });
    const later = vi
      .fn()
      .mockResolvedValueOnce({ data: rows(1000), error: null, count: 3000 })
      .mockResolvedValueOnce({ data: rows(1000, 1000), error: null })
      .mockResolvedValueOnce({ data: null, error });
    expect(await fetchCountedPages(later)).toEqual({ data: null, error });
  });
});

describe("fetchInChunks", () => {
  it("reads 401 ids as slices of 200, 200 and 1", async () => {
    const ids = Array.from({ length: 401 }, (_, index) => `id-${index}`);
    const reader = vi.fn(async (slice: string[]) => ({ data: slice.map((id) => ({ id })), error: null }));
    const result = await fetchInChunks(ids, reader);
    expect(reader.mock.calls.map(([slice]) => slice.length)).toEqual([200, 200, 1]);
    expect(result.data?.map((row) => row.id)).toEqual(ids);
  });

  it("makes no call for no ids and stops at the first error", async () => {
    const reader = vi.fn().mockResolvedValue({ data: null, error: { message: "rotto" } });
    expect(await fetchInChunks([], reader)).toEqual({ data: [], error: null });
    expect(reader).not.toHaveBeenCalled();
    expect(await fetchInChunks(["a", "b", "c"], reader, 1)).toEqual({ data: null, error: { message: "rotto" } });
    expect(reader).toHaveBeenCalledTimes(1);
  });
});

describe("callOfficeRpc", () => {
  beforeEach(() => rpc.mockReset());

  it("returns the data of a successful call", async () => {
    rpc.mockResolvedValue({ data: [{ id: "a" }], error: null });
    await expect(callOfficeRpc("list_my_accounts")).resolves.toEqual([{ id: "a" }]);
    expect(rpc).toHaveBeenCalledWith("list_my_accounts", undefined);
  });

  it("throws the backend's message and code", async () => {
    rpc.mockResolvedValue({ data: null, error: { message: "Non fai parte di questo account.", code: "42501" } });
    const failure = await callOfficeRpc("switch_account", { p_account_id: "x" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(OfficeRpcError);
    expect(failure).toMatchObject({ message: "Non fai parte di questo account.", code: "42501" });
    expect(isAccessDeniedError(failure)).toBe(true);
  });

  it("turns creative-table refusals into their translated texts", async () => {
    rpc.mockResolvedValue({ data: null, error: { message: "Accesso negato", code: "P0001" } });
    await expect(callOfficeRpc("office_save_brainstorming_sticky", {})).rejects.toThrow(
      translate("creativeTable.text.accessDenied"),
    );
    rpc.mockResolvedValue({ data: null, error: { message: "Qualcosa di nuovo", code: "P0001" } });
    await expect(callOfficeRpc("office_move_brainstorming_material", {})).rejects.toThrow(
      translate("creativeTable.operationFailed"),
    );
  });
});

describe("isAccessDeniedError", () => {
  it.each([
    ["42501", true],
    ["PGRST301", true],
    ["PGRST302", true],
    ["28000", true],
    ["P0001", false],
    ["PGRST116", false],
  ])("code %s -> %s", (code, expected) => {
    expect(isAccessDeniedError(new OfficeRpcError("x", code))).toBe(expected);
  });

  it("is false for errors that are not procedure errors", () => {
    expect(isAccessDeniedError(Object.assign(new Error("x"), { code: "42501" }))).toBe(false);
  });
});
