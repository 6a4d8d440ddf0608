// What the persona remembers, as the office snapshot carries it: each memory
// with the source it is about, looked up among the snapshot's sources; and
// the owner forgetting one.
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

export type MemorySource = { id: string; title: string; href: string | null };

export type Memory = { id: string; content: string; projectId: string | null; source: MemorySource | null };

const text = (value: unknown) => (typeof value === "string" && value.trim() ? value : null);
const rows = (value: unknown) => (Array.isArray(value) ? (value as Record<string, unknown>[]) : []);

/** The snapshot's memories, of the chosen project when there is one, newest first as the snapshot orders them. */
export function scopeMemories(snapshot: Record<string, unknown> | null, projectId: string | null): Memory[] {
  const sources = new Map<string, MemorySource>();
  for (const row of rows(snapshot?.sources)) {
    const id = text(row?.id);
    if (id) sources.set(id, { id, title: text(row?.title) ?? id, href: text(row?.href) });
  }
  return rows(snapshot?.memories)
    .map((row) => ({
      id: String(row?.id ?? ""),
      content: text(row?.content) ?? "",
      projectId: text(row?.projectId),
      source: sources.get(String(row?.sourceId ?? "")) ?? null,
    }))
    .filter((memory) => memory.id && memory.content)
    .filter((memory) => !projectId || memory.projectId === projectId);
}

/** Forgets one of the caller's memories; the backend refuses anyone but its owner. */
export async function forgetMemory(id: string): Promise<void> {
  const { error } = await backendClient.rpc("office_brain_forget_memory", { p_memory_id: id });
  if (error) throw new Error(error.message || translate("tobbin.memoryNotForgotten"));
}
