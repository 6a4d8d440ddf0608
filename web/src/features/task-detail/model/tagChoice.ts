import { collapseSpaces, findTagByName, TAG_NAME_LIMIT } from "@/features/tasks";

type Named = { id: string; name: string };

const ITALIAN = new Intl.Collator("it", { sensitivity: "base" });

export function byItalianName<T extends Named>(tags: readonly T[]): T[] {
  return [...tags].sort((a, b) => ITALIAN.compare(a.name, b.name));
}

/** The tags whose name holds the typed text, ignoring case. */
export function matchingTags<T extends Named>(tags: readonly T[], typed: string): T[] {
  const wanted = collapseSpaces(typed).toLowerCase();
  return wanted ? tags.filter((tag) => tag.name.toLowerCase().includes(wanted)) : [...tags];
}

/** The name a "create" entry offers: the typed name when it is 1-40 characters and no tag has it yet. */
export function creatableTagName(tags: readonly Named[], typed: string): string | null {
  const name = collapseSpaces(typed);
  if (name.length < 1 || name.length > TAG_NAME_LIMIT) return null;
  return findTagByName(tags, name) ? null : name;
}
