import { describe, expect, it } from "vitest";
import { officeStyleOf } from "./officeStyle";

describe("office style", () => {
  it.each([
    [null, "isometric"],
    [{ style: "grid" }, "grid"],
    [{ style: "isometric" }, "isometric"],
  ] as const)("reads %j as %s", (row, style) => {
    expect(officeStyleOf(row)).toBe(style);
  });

  it("refuses a style it does not know", () => {
    expect(() => officeStyleOf({ style: "2d" })).toThrow("Unsupported office style: 2d");
  });
});
