import { describe, expect, it } from "vitest";
import { greetingKey, RETURN_AFTER_MS, welcomesBack } from "./moments";

describe("the persona's moments", () => {
  it.each([
    [0, "tobbin.morning"],
    [11, "tobbin.morning"],
    [12, "tobbin.afternoon"],
    [17, "tobbin.afternoon"],
    [18, "tobbin.evening"],
    [23, "tobbin.evening"],
  ])("greets at %i o'clock with %s", (hour, key) => {
    expect(greetingKey(hour)).toBe(key);
  });

  it.each([
    ["never away", null, 0, false],
    ["away a moment", 1000, 1000 + RETURN_AFTER_MS - 1, false],
    ["away five minutes", 1000, 1000 + RETURN_AFTER_MS, true],
  ])("welcomes back when %s: %s", (_case, since, now, welcome) => {
    expect(welcomesBack(since as number | null, now as number)).toBe(welcome);
  });
});
