import { describe, expect, it } from "vitest";
import { readSettingFrom } from "@/test/settingRead";
import { projectLocalPaths } from "./settings";

describe("project settings read from their stored text", () => {
  it("reads project paths that are not JSON as none", () => {
    expect(readSettingFrom(projectLocalPaths, "{oops")).toEqual({});
  });
});
