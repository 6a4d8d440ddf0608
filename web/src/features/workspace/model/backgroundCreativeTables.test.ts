import { describe, expect, it, vi } from "vitest";
import {
  backgroundCreativeTables,
  setBackgroundCreativeTable,
  subscribeBackgroundCreativeTables,
  type BackgroundCreativeTable,
} from "./backgroundCreativeTables";

const table = (title: string): BackgroundCreativeTable => ({
  sessionId: "s1",
  userId: "u1",
  accountId: "a1",
  projectName: "Sito",
  title,
  agentNames: ["Builder"],
});

describe("background creative tables", () => {
  it("tells its listeners of real changes only", () => {
    const heard = vi.fn();
    const stop = subscribeBackgroundCreativeTables(heard);
    setBackgroundCreativeTable("s1", table("Idee"));
    setBackgroundCreativeTable("s1", table("Idee"));
    setBackgroundCreativeTable("s1", table("Piano"));
    expect(backgroundCreativeTables().map((entry) => entry.title)).toEqual(["Piano"]);
    setBackgroundCreativeTable("s1", null);
    setBackgroundCreativeTable("s1", null);
    expect(backgroundCreativeTables()).toEqual([]);
    expect(heard).toHaveBeenCalledTimes(3);
    stop();
  });
});
