import { describe, expect, it } from "vitest";
import { withPreviewStyle } from "@/features/prototypes";
import { listedVersions } from "./prototypeVersions";

const row = (id: string, version: number) => ({ id, version, title: `v${version}`, storage_path: `${id}.html` });

describe("a prototype's versions in the viewer", () => {
  it.each([
    ["newest first", [row("a", 1), row("c", 3), row("b", 2)], null, ["c", "b", "a"]],
    ["only the pinned one", [row("a", 1), row("b", 2)], "a", ["a"]],
    ["none when the pinned one is gone", [row("a", 1)], "z", []],
    ["rows that are not versions dropped", [row("a", 1), { id: "x" }, null], null, ["a"]],
  ])("lists %s", (_, rows, pinned, ids) => {
    expect(listedVersions(rows, pinned).map((version) => version.id)).toEqual(ids);
  });
});

describe("a prototype's thumbnail", () => {
  it("gets the style that hides scrolling at the end of its head", () => {
    const html = withPreviewStyle("<!doctype html><html><head><title>x</title></HEAD><body>b</body></html>");
    expect(html).toMatch(/<title>x<\/title><style>\*\{overflow:hidden!important;.*<\/style><\/HEAD>/);
  });
});
