export const CHANGELOG_START = "<!-- plinthwick:changelog:start -->";
export const CHANGELOG_END = "<!-- plinthwick:changelog:end -->";

const VERSION = /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)$/;
const VERSION_LIMIT = 60;

/** A release version: three numbers without leading zeros, as the tag will carry it. */
export function isValidReleaseVersion(version: string): boolean {
  return version.length > 0 && version.length <= VERSION_LIMIT && VERSION.test(version);
}

export function withoutChangelogMarkers(notes: string | null | undefined): string {
  return (notes ?? "").split(CHANGELOG_START).join("").split(CHANGELOG_END).join("").trim();
}

export type ReleaseRemoteStatus = "published" | "conflict" | "no-remote" | "local" | "unknown";

const REMOTE_STATUS_KEYS: Record<ReleaseRemoteStatus, string> = {
  published: "projects.releaseTagPublished",
  conflict: "projects.releaseTagConflict",
  "no-remote": "projects.releaseTagNoRemote",
  local: "projects.releaseTagLocal",
  unknown: "projects.releaseTagUnknown",
};

/** The text key of a release tag's remote status; anything unexpected reads as unverifiable. */
export function releaseRemoteStatusKey(status: unknown): string {
  return Object.hasOwn(REMOTE_STATUS_KEYS, String(status))
    ? REMOTE_STATUS_KEYS[status as ReleaseRemoteStatus]
    : REMOTE_STATUS_KEYS.unknown;
}

export interface ReleaseEntry {
  tag: string;
  version?: string;
  date?: string;
  head?: string;
}

/** An older page of the history added to the list, without a tag shown twice. */
export function appendReleases<T extends ReleaseEntry>(listed: readonly T[], older: readonly T[]): T[] {
  const tags = new Set(listed.map((release) => release.tag));
  const added = older.filter((release) => {
    if (tags.has(release.tag)) return false;
    tags.add(release.tag);
    return true;
  });
  return [...listed, ...added];
}
