import { describe, expect, it } from "vitest";
import { appendReleases, isValidReleaseVersion, releaseRemoteStatusKey, withoutChangelogMarkers } from "./releases";

describe("release model", () => {
  it.each([
    ["1.2.3", true],
    ["0.10.0", true],
    ["0.0.0", true],
    ["01.2.3", false],
    ["1.2", false],
    ["v1.2.3", false],
    ["1.2.3-rc1", false],
    ["", false],
    [`1.2.${"9".repeat(60)}`, false],
  ])("version %j is valid: %s", (version, valid) => {
    expect(isValidReleaseVersion(version)).toBe(valid);
  });

  it("removes the changelog markers from the notes", () => {
    expect(
      withoutChangelogMarkers(
        "<!-- plinthwick:changelog:start -->\n### Added\n- x\n<!-- plinthwick:changelog:end -->\n",
      ),
    ).toBe("### Added\n- x");
  });

  it("never lists a tag twice when older releases arrive", () => {
    const listed = [{ tag: "v3" }, { tag: "v2" }];
    expect(appendReleases(listed, [{ tag: "v2" }, { tag: "v1" }, { tag: "v1" }])).toEqual([
      { tag: "v3" },
      { tag: "v2" },
      { tag: "v1" },
    ]);
  });

  it("reads an unexpected remote status as unverifiable", () => {
    expect(releaseRemoteStatusKey("published")).toBe("projects.releaseTagPublished");
    expect(releaseRemoteStatusKey("weird")).toBe("projects.releaseTagUnknown");
    expect(releaseRemoteStatusKey(undefined)).toBe("projects.releaseTagUnknown");
  });
});
