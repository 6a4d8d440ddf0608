import { describe, expect, it } from "vitest";
import { createUniqueChannel } from "./uniqueChannel";

describe("createUniqueChannel", () => {
  it("gives two subscribers of one base name two distinct channels", () => {
    const client = { channel: (name: string) => ({ name }) };
    const first = createUniqueChannel("tasks-changes", client);
    const second = createUniqueChannel("tasks-changes", client);
    expect(first.name).toMatch(/^tasks-changes:[0-9a-f-]{36}$/);
    expect(second.name).not.toBe(first.name);
  });
});
