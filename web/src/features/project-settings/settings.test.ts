import { beforeEach, describe, expect, it } from "vitest";
import { writePersistedSetting } from "@/platform/store/persistedSetting";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { installFakeShell } from "@/test/fakeShell";
import { readSettingFrom } from "@/test/settingRead";
import { projectFolderOf, projectLocalPaths } from "./settings";

describe("project settings read from their stored text", () => {
  it("reads project paths that are not JSON as none", () => {
    expect(readSettingFrom(projectLocalPaths, "{oops")).toEqual({});
  });
});

describe("a project's folder on this computer", () => {
  beforeEach(async () => {
    installFakeShell();
    await loadPersistentStore();
    await writePersistedSetting(projectLocalPaths, { p1: "/home/ada/sito", p2: "  " }, "ada");
  });

  it.each([
    ["the user who set it", "ada", "p1", "/home/ada/sito"],
    ["another user of this computer", "bob", "p1", null],
    ["nobody signed in", null, "p1", null],
    ["a folder of blanks", "ada", "p2", null],
    ["a project without one", "ada", "p3", null],
  ])("is found for %s only where it was set", (_case, userId, projectId, expected) => {
    expect(projectFolderOf(userId, projectId)).toBe(expected);
  });
});
