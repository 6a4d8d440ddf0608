import { describe, expect, it } from "vitest";
import { createSpaceCache } from "./spaceCache";

describe("scenes kept per space", () => {
  it("reuses the scene of a space shown again and disposes the least recently shown past two", () => {
    let made = 0;
    const disposed: number[] = [];
    const cache = createSpaceCache(
      () => ({ scene: (made += 1) }),
      (value) => disposed.push(value.scene),
      2,
    );
    const first = cache.show("a");
    cache.show("b");
    expect(cache.show("a")).toBe(first);
    expect(made).toBe(2);
    cache.show("c");
    expect(disposed).toEqual([2]);
    expect(cache.show("a")).toBe(first);
    cache.clear();
    expect(disposed.sort()).toEqual([1, 2, 3]);
  });
});
