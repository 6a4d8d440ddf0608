import { describe, expect, it } from "vitest";
import {
  isNewerVersion,
  mergeReleaseManifest,
  pickDesktopUpdate,
  platformOfUserAgent,
  releasePlatformId,
} from "./releaseManifest";

const BASE = "https://releases.example/apps";
const LINUX_AGENT =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";

describe("release versions", () => {
  it.each([
    ["v0.1.4", "0.1.3", true],
    ["0.1.3", "0.1.3", false],
    ["0.2", "0.1.3", false],
    ["0.1.3", "0.1.3-beta", false],
    ["0.1.10", "0.1.9", true],
    ["1.0.0", "0.9.99", true],
    ["0.1.3", "x", false],
  ])("%s newer than %s: %s", (candidate, current, newer) => {
    expect(isNewerVersion(candidate, current)).toBe(newer);
  });
});

describe("the update offer", () => {
  const manifest = (platforms: Record<string, unknown>, version = "v0.1.4") =>
    mergeReleaseManifest(BASE, { version, platforms });

  it("offers the Linux bundle to a WebKitGTK window on x86_64 and the ARM one on aarch64", () => {
    const releases = manifest({
      "linux-x86_64": { path: "a.tar.gz" },
      "linux-aarch64": { path: "b.tar.gz", url: " https://cdn.example/b.tar.gz " },
    });
    const platform = platformOfUserAgent(LINUX_AGENT);
    expect(pickDesktopUpdate(releases, "0.1.3", releasePlatformId(platform, "x86_64"))).toEqual({
      version: "v0.1.4",
      url: `${BASE}/a.tar.gz`,
      filename: "Plinthwick-Office_0.1.3_linux-x86_64.tar.gz",
      platformId: "linux-x86_64",
    });
    expect(pickDesktopUpdate(releases, "0.1.3", releasePlatformId(platform, "aarch64"))?.url).toBe(
      "https://cdn.example/b.tar.gz",
    );
  });

  it.each([
    ["an older or equal manifest", manifest({ "linux-x86_64": {} }, "0.1.3"), "0.1.3", "linux-x86_64"],
    ["no entry for this platform", manifest({ macos: {} }), "0.1.3", "macos-intel"],
    ["no current version", manifest({ "linux-x86_64": {} }), null, "linux-x86_64"],
    ["no platform", manifest({ "linux-x86_64": {} }), "0.1.3", null],
  ] as const)("offers nothing for %s", (_, releases, current, platformId) => {
    expect(pickDesktopUpdate(releases, current, platformId)).toBeNull();
  });

  it("uses the base URL and the path for a blank entry url, and refuses a manifest without version or platforms", () => {
    const releases = manifest({ windows: { url: "  ", path: "/w.zip" } });
    expect(releases.platforms.find((entry) => entry.id === "windows")?.url).toBe(`${BASE}/w.zip`);
    expect(() => mergeReleaseManifest(BASE, { version: "", platforms: {} })).toThrow("Invalid release manifest");
    expect(() => mergeReleaseManifest(BASE, { version: "1.0.0" })).toThrow("Invalid release manifest");
  });

  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", "x86_64", "macos-intel"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", null, "macos"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "x86_64", "windows"],
    [LINUX_AGENT, "riscv64", null],
    ["Mozilla/5.0 (X11; FreeBSD amd64)", "x86_64", null],
  ])("platform of %s on %s: %s", (agent, arch, id) => {
    expect(releasePlatformId(platformOfUserAgent(agent), arch)).toBe(id);
  });
});
