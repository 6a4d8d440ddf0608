import { describe, expect, it, vi } from "vitest";
import { clearedForJoin } from "./joinGate";

describe("clearedForJoin", () => {
  it.each([
    ["zone", false, true, false],
    ["arcade", false, true, false],
    ["zone", true, false, false],
    ["manual", false, true, true],
    ["manual", true, true, true],
  ])("a %s join with a call on = %s goes on = %s, ending the calls = %s", async (origin, active, goesOn, ends) => {
    const endDirect = vi.fn(async () => undefined);
    expect(await clearedForJoin(origin, { directActive: active, endDirect })).toBe(goesOn);
    expect(endDirect).toHaveBeenCalledTimes(ends ? 1 : 0);
  });
});
