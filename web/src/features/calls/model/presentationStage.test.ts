import type { SupabaseClient } from "@supabase/supabase-js";
import { describe, expect, it } from "vitest";
import { presentationStageStore } from "./presentationStage";

/** A backend client that records the query it is given and answers the given rows. */
function client(rows: unknown[] | null = []) {
  const calls: Array<[string, ...unknown[]]> = [];
  const uploads: string[] = [];
  const query = {
    select: (columns: string) => (calls.push(["select", columns]), query),
    eq: (column: string, value: unknown) => (calls.push(["eq", column, value]), query),
    in: (column: string, values: unknown[]) => (
      calls.push(["in", column, values]),
      Promise.resolve({ data: rows, error: null })
    ),
    maybeSingle: () => Promise.resolve({ data: rows?.[0] ?? null, error: null }),
  };
  const fake = {
    from: (table: string) => (calls.push(["from", table]), query),
    storage: { from: () => ({ upload: async (path: string) => (uploads.push(path), { error: null }) }) },
  };
  return { store: presentationStageStore(fake as unknown as SupabaseClient), calls, uploads };
}

describe("presentation stage store", () => {
  it("loads the stages of zones by their keys and answers them by zone id", async () => {
    const { store, calls } = client([
      { zone_key: "zone:a", started: true, message: "hi", image_path: null },
      { zone_key: "zone:b", started: false, message: "", image_path: "acc/zone:b/u/x.png" },
    ]);
    const stages = await store.loadPresentationStages("acc", ["a", "b"]);
    expect(calls).toContainEqual(["in", "zone_key", ["zone:a", "zone:b"]]);
    expect(calls).toContainEqual(["eq", "account_id", "acc"]);
    expect([...stages.entries()]).toEqual([
      ["a", { started: true, message: "hi", imagePath: null }],
      ["b", { started: false, message: "", imagePath: "acc/zone:b/u/x.png" }],
    ]);
  });

  it("asks nothing for no zones, and gives the empty stage for a zone without a row", async () => {
    const { store, calls } = client([]);
    expect((await store.loadPresentationStages("acc", [])).size).toBe(0);
    expect(calls).toEqual([]);
    expect(await store.loadPresentationStage("acc", "zone:a")).toEqual({
      started: false,
      message: "",
      imagePath: null,
      presenterId: null,
    });
  });

  const file = (type: string, size: number) => new File([new Uint8Array(size)], "x", { type });
  it.each([
    ["a PNG of 6 MB", file("image/png", 6 * 1024 * 1024)],
    ["a GIF", file("image/gif", 10)],
    ["an SVG", file("image/svg+xml", 10)],
  ])("refuses %s", async (_name, image) => {
    const { store, uploads } = client();
    await expect(store.uploadPresentationImage("acc", "zone:a", "u", image)).rejects.toThrow(
      "invalid-presentation-image",
    );
    expect(uploads).toEqual([]);
  });

  it("stores an image under the account, zone and uploader with the type's extension", async () => {
    const { store } = client();
    const path = await store.uploadPresentationImage("acc", "zone:a", "u", file("image/jpeg", 5 * 1024 * 1024));
    expect(path).toMatch(/^acc\/zone:a\/u\/[0-9a-f-]{36}\.jpg$/);
  });
});
