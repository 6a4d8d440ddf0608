// The release manifest ("latest.json" on the release server) merged with the
// built-in table of downloads, and the version rules the update offer uses.

export type ReleasePlatformId = "macos" | "macos-intel" | "windows" | "linux-x86_64" | "linux-aarch64";

export interface ReleaseEntry {
  id: ReleasePlatformId;
  name: string;
  path: string;
  filename: string;
  requirements: string;
  sizeLabel?: string;
  url: string;
  available: boolean;
}

export interface ReleaseList {
  version: string;
  platforms: ReleaseEntry[];
}

export interface DesktopUpdateOffer {
  version: string;
  url: string;
  filename: string;
  platformId: ReleasePlatformId;
}

export const FALLBACK_RELEASE_VERSION = "0.1.3";

const fileOf = (suffix: string) => `Plinthwick-Office_${FALLBACK_RELEASE_VERSION}_${suffix}`;

export const DEFAULT_RELEASES: ReadonlyArray<Omit<ReleaseEntry, "url" | "available">> = [
  {
    id: "macos",
    name: "macOS",
    path: fileOf("aarch64.dmg"),
    filename: fileOf("aarch64.dmg"),
    requirements: "macOS 12 o successivo · Apple Silicon",
  },
  {
    id: "macos-intel",
    name: "macOS Intel",
    path: fileOf("x64.dmg"),
    filename: fileOf("x64.dmg"),
    requirements: "macOS 12 o successivo · Intel",
  },
  {
    id: "windows",
    name: "Windows",
    path: fileOf("x64.zip"),
    filename: fileOf("x64.zip"),
    requirements: "Windows 10 o 11 · 64 bit",
  },
  {
    id: "linux-x86_64",
    name: "Linux",
    path: fileOf("linux-x86_64.tar.gz"),
    filename: fileOf("linux-x86_64.tar.gz"),
    requirements: "Linux · x86_64 · glibc 2.36 o successiva",
  },
  {
    id: "linux-aarch64",
    name: "Linux ARM",
    path: fileOf("linux-aarch64.tar.gz"),
    filename: fileOf("linux-aarch64.tar.gz"),
    requirements: "Linux · ARM 64 bit · glibc 2.36 o successiva",
  },
];

/** The base URL without its trailing slash, one "/", and the path without its leading slashes. */
export function releaseUrl(baseUrl: string, path: string): string {
  return `${baseUrl.replace(/\/+$/, "")}/${path.replace(/^\/+/, "")}`;
}

type ManifestEntry = { path?: unknown; filename?: unknown; url?: unknown; requirements?: unknown; sizeLabel?: unknown };

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

/** A parsed manifest with a non-empty version and platforms, merged with the built-in table; throws otherwise. */
export function mergeReleaseManifest(baseUrl: string, manifest: unknown): ReleaseList {
  const record = (manifest ?? {}) as { version?: unknown; platforms?: unknown };
  const version = text(record.version);
  if (!version || typeof record.platforms !== "object" || record.platforms === null) {
    throw new Error("Invalid release manifest");
  }
  const entries = record.platforms as Record<string, ManifestEntry | undefined>;
  return {
    version: version || FALLBACK_RELEASE_VERSION,
    platforms: DEFAULT_RELEASES.map((builtIn) => {
      const entry = entries[builtIn.id];
      if (!entry || typeof entry !== "object") {
        return { ...builtIn, url: releaseUrl(baseUrl, builtIn.path), available: false };
      }
      const path = text(entry.path) || builtIn.path;
      const url = text(entry.url)?.trim();
      return {
        ...builtIn,
        path,
        filename: text(entry.filename) ?? builtIn.filename,
        requirements: text(entry.requirements) ?? builtIn.requirements,
        sizeLabel: text(entry.sizeLabel),
        url: url ? url : releaseUrl(baseUrl, path),
        available: true,
      };
    }),
  };
}

/** The three leading numbers after an optional "v"; anything after the third number is ignored. */
export function parseReleaseVersion(value: string): [number, number, number] | null {
  const match = /^[vV]?(\d+)\.(\d+)\.(\d+)/.exec(value.trim());
  return match ? [Number(match[1]), Number(match[2]), Number(match[3])] : null;
}

export function isNewerVersion(candidate: string, current: string): boolean {
  const a = parseReleaseVersion(candidate);
  const b = parseReleaseVersion(current);
  if (!a || !b) return false;
  for (let i = 0; i < 3; i += 1) {
    if (a[i] !== b[i]) return a[i] > b[i];
  }
  return false;
}

export type DesktopPlatform = "macos" | "windows" | "linux" | null;

/** The platform the user agent names: "mac", then "win", then "linux"; none otherwise. */
export function platformOfUserAgent(userAgent: string): DesktopPlatform {
  const agent = userAgent.toLowerCase();
  if (agent.includes("mac")) return "macos";
  if (agent.includes("win")) return "windows";
  if (agent.includes("linux")) return "linux";
  return null;
}

export function releasePlatformId(platform: DesktopPlatform, arch: string | null): ReleasePlatformId | null {
  switch (platform) {
    case "windows":
      return "windows";
    case "macos":
      return arch === "x86_64" || arch === "x64" ? "macos-intel" : "macos";
    case "linux":
      if (arch === "x86_64" || arch === "x64") return "linux-x86_64";
      if (arch === "aarch64" || arch === "arm64") return "linux-aarch64";
      return null;
    default:
      return null;
  }
}

/** The offer for this platform when the manifest names a newer version it can download. */
export function pickDesktopUpdate(
  releases: ReleaseList,
  currentVersion: string | null,
  platformId: ReleasePlatformId | null,
): DesktopUpdateOffer | null {
  if (!currentVersion || !platformId || !isNewerVersion(releases.version, currentVersion)) return null;
  const entry = releases.platforms.find((platform) => platform.id === platformId);
  if (!entry || !entry.available || !entry.url) return null;
  return { version: releases.version, url: entry.url, filename: entry.filename, platformId };
}
