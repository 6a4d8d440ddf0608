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

describe("release wizard", () => {
  it("jumps to publishing when the last release already stands at the preview's head", async () => {
    const { wizardStateAfterPreview, releaseWizardStep } = await import("./releases");
    const fresh = wizardStateAfterPreview({
      version: "1.3.0",
      head: "h2",
      lastRelease: { head: "h1", tag: "v1.2.0", version: "1.2.0", published: true },
    });
    expect(releaseWizardStep(fresh)).toBe(2);
    const done = wizardStateAfterPreview({
      version: "1.3.0",
      head: "h1",
      lastRelease: { head: "h1", tag: "v1.2.0", version: "1.2.0", published: false },
    });
    expect(done).toEqual({
      kind: "created",
      release: { tag: "v1.2.0", version: "1.2.0", head: "h1", published: false },
    });
    expect(releaseWizardStep(done)).toBe(3);
    expect(releaseWizardStep({ kind: "start" })).toBe(1);
  });

  it("finds the task numbers the notes name", async () => {
    const { releaseNoteTaskNumbers } = await import("./releases");
    expect(releaseNoteTaskNumbers("- Login (#12)\n- #12 again, #0, #99999999999999999 and #3")).toEqual([12, 3]);
  });
});
