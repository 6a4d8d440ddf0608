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

export interface ReleasePreview {
  version: string;
  head: string;
  lastVersion?: string | null;
  lastRelease?: { head: string; tag: string; version: string; published: boolean } | null;
  notes?: string;
  hasChanges?: boolean;
}

export interface CreatedRelease {
  tag: string;
  version: string;
  head: string;
  published: boolean;
}

/** What the wizard holds: nothing yet, a preview to review, or a created release to publish. */
export type ReleaseWizardState =
  { kind: "start" } | { kind: "preview"; preview: ReleasePreview } | { kind: "created"; release: CreatedRelease };

/** A preview whose last release already stands at its head needs no new release: it goes to publishing. */
export function wizardStateAfterPreview(preview: ReleasePreview): ReleaseWizardState {
  const last = preview.lastRelease;
  if (last && last.head === preview.head) {
    return {
      kind: "created",
      release: { tag: last.tag, version: last.version, head: last.head, published: last.published },
    };
  }
  return { kind: "preview", preview };
}

export function releaseWizardStep(state: ReleaseWizardState): 1 | 2 | 3 {
  return state.kind === "created" ? 3 : state.kind === "preview" ? 2 : 1;
}

/** The task numbers written "#n" in release notes, as positive safe integers, each once. */
export function releaseNoteTaskNumbers(notes: string): number[] {
  const numbers = [...notes.matchAll(/#(\d+)\b/g)].map((match) => Number(match[1]));
  return [...new Set(numbers.filter((number) => Number.isSafeInteger(number) && number > 0))];
}
