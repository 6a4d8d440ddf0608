/** One creative table as the ideas page lists it. */
export type IdeaTable = {
  id: string;
  title: string;
  status: string;
  project_name: string | null;
  created_at: string;
  previews: Array<{ id: string; title: string; image_storage_path: string | null }>;
  idea_count: number;
  image_count: number;
  agents: Array<{ id: string; name: string; avatar: string }>;
};

export const IDEA_PAGE_SIZE = 24;
export const SESSION_DELETED_EVENT = "plinthwick-brainstorming-session-deleted";

/** The list after a page arrived: a first page replaces it, a later one is appended without repeats. */
export function mergeIdeaPage(current: readonly IdeaTable[], page: readonly IdeaTable[], first: boolean): IdeaTable[] {
  if (first) return [...page];
  const known = new Set(current.map((table) => table.id));
  return [...current, ...page.filter((table) => !known.has(table.id))];
}

/** The line under a card's title: the first preview without an image, else the images' line. */
export function ideaTableSummary(table: IdeaTable): string | null {
  return table.previews.find((preview) => !preview.image_storage_path)?.title ?? null;
}
