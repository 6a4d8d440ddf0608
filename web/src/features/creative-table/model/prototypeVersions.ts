// The stored versions of a prototype card as the viewer lists them.
export type PrototypeVersion = { id: string; version: number; title: string; storage_path: string };

const isVersion = (value: unknown): value is PrototypeVersion => {
  const row = value as Partial<PrototypeVersion> | null;
  return (
    typeof row?.id === "string" &&
    typeof row.version === "number" &&
    typeof row.storage_path === "string" &&
    typeof row.title === "string"
  );
};

/** The versions newest first; only the pinned one when a version id is given. */
export function listedVersions(rows: readonly unknown[], pinnedId: string | null = null): PrototypeVersion[] {
  const versions = rows.filter(isVersion).sort((a, b) => b.version - a.version);
  return pinnedId ? versions.filter((version) => version.id === pinnedId) : versions;
}
