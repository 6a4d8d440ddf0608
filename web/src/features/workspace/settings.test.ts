import { describe, expect, it } from "vitest";
import { readSettingFrom } from "@/test/settingRead";
import { recentProjects } from "./settings";

describe("workspace settings read from their stored text", () => {
  it("keeps recent projects once each, without blanks", () => {
    expect(readSettingFrom(recentProjects, '[" a ","b","a",""]')).toEqual(["a", "b"]);
  });
});
