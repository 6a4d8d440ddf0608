import { collapseSpaces, isHexColor } from "./colors";

export const TAG_NAME_LIMIT = 40;

export interface TagDraft {
  name: string;
  color: string;
}

export type TagDraftResult =
  { ok: true; tag: TagDraft } | { ok: false; error: "tags.nameLength" | "tags.colorInvalid" };

/** A tag's name trimmed with single spaces, 1 to 40 characters, and a "#rrggbb" colour. */
export function checkTagDraft(draft: TagDraft): TagDraftResult {
  const name = collapseSpaces(draft.name);
  if (name.length < 1 || name.length > TAG_NAME_LIMIT) return { ok: false, error: "tags.nameLength" };
  const color = draft.color.trim();
  if (!isHexColor(color)) return { ok: false, error: "tags.colorInvalid" };
  return { ok: true, tag: { name, color } };
}

/** The tag of that name ignoring case, which a create reuses instead of adding a twin. */
export function findTagByName<T extends { name: string }>(tags: readonly T[], name: string): T | undefined {
  const wanted = collapseSpaces(name).toLowerCase();
  return tags.find((tag) => collapseSpaces(tag.name).toLowerCase() === wanted);
}
