import { beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "@/platform/i18n/translator";

const rpc = vi.fn();
vi.mock("./client", () => ({ backendClient: { rpc: (...args: unknown[]) => rpc(...args) } }));

const { OfficeRpcError, callOfficeRpc, fetchAllPages, fetchInChunks, isAccessDeniedError } = await import("./results");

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
