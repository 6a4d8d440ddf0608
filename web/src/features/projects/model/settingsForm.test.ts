import { describe, expect, it } from "vitest";
import { primaryBranchError, settingsPatch, settingsValuesOf } from "./settingsForm";

const project = {
  name: "Cantiere",
  description: "Tetto",
  context: null,
  git_enabled: true,
  release_enabled: false,
  changelog_enabled: false,
  git_conventions_enabled: false,
  git_primary_branch: "main",
  icon: "code",
};

describe("project settings form", () => {
  it.each([
    ["develop", null],
    ["release/2026.1", null],
    ["", null],
    ["-evil", "projectSettings.branchInvalid"],
    ["--upload-pack=touch", "projectSettings.branchInvalid"],
    ["has space", "projectSettings.branchInvalid"],
    ["refs/heads/main", "projectSettings.branchInvalid"],
    ["a..b", "projectSettings.branchInvalid"],
  ])("a primary branch %j gives the error %s", (branch, error) => {
    expect(primaryBranchError({ ...settingsValuesOf(project), primaryBranch: branch })).toBe(error);
  });

  it("writes only what changed, an empty primary branch as main", () => {
    const form = settingsValuesOf(project);
    expect(settingsPatch(project, form, true)).toEqual({});
    expect(settingsPatch(project, { ...form, primaryBranch: "  " }, true)).toEqual({});
    expect(settingsPatch(project, { ...form, primaryBranch: "develop", description: "  " }, true)).toEqual({
      git_primary_branch: "develop",
      description: null,
    });
  });

  it("keeps the owner's fields of a project for a member who is not its owner", () => {
    const form = { ...settingsValuesOf(project), name: "Nuovo", description: "Altro", gitEnabled: false };
    expect(settingsPatch(project, form, false)).toEqual({ name: "Nuovo" });
  });

  it("drops the logo when an icon is chosen, and leaves both to the owner", () => {
    const form = { ...settingsValuesOf(project), icon: "rocket" as const };
    expect(settingsPatch(project, form, true)).toEqual({ icon: "rocket", logo_path: null });
    expect(settingsPatch(project, form, false)).toEqual({});
  });
});
