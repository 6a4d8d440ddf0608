import { describe, expect, it } from "vitest";
import { MAX_BATCH_INVITES, toggleSelection } from "./selection";

describe("batch invitation selection", () => {
  it("adds and removes, and refuses a 51st colleague", () => {
    let selected: string[] = [];
    for (let index = 0; index < MAX_BATCH_INVITES; index += 1) selected = toggleSelection(selected, `p${index}`);
    expect(toggleSelection(selected, "p50")).toEqual(selected);
    expect(toggleSelection(selected, "p0")).not.toContain("p0");
    expect(toggleSelection(toggleSelection(selected, "p0"), "p50")).toContain("p50");
  });
});
