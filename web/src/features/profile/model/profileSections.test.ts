import { describe, expect, it } from "vitest";
import { profilePathFor, profileSectionGroups } from "./profileSections";

describe("profile sections", () => {
  it("leave the desktop-only sections out of a browser", () => {
    const paths = (desktop: boolean) => profileSectionGroups(desktop).map((group) => group.sections.map((s) => s.path));
    expect(paths(false)).toEqual([
      ["/profile", "/profile/security"],
      ["/profile/skills", "/profile/runners"],
    ]);
    expect(paths(true).flat()).toContain("/profile/agents");
  });

  it.each([
    ["/profile/agents", false, "/profile"],
    ["/profile/media", false, "/profile"],
    ["/profile/media", true, "/profile/media"],
    ["/profile/security", false, "/profile/security"],
  ])("%s in desktop=%s leads to %s", (path, desktop, expected) => {
    expect(profilePathFor(path, desktop)).toBe(expected);
  });
});
