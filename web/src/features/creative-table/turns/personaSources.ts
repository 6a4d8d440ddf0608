// The persona may only cite the office's shared knowledge: right before its
// contribution is published, the turn's context is read again and must name
// the same readers and the same sources with the same content, and every
// link the text makes must point at one of those sources.
import { fromMarkdown } from "mdast-util-from-markdown";
import { translate } from "@/platform/i18n/translator";

export type KnowledgeSource = { id: string; content_hash: string; href: string };
export type PersonaKnowledge = { readerIds: string[]; sources: KnowledgeSource[] };

type Node = { type: string; url?: string; children?: Node[] };

/** Every link target of a Markdown text: inline links, autolinks and link definitions. */
export function linkTargets(markdown: string): string[] {
  const targets: string[] = [];
  const visit = (node: Node) => {
    if ((node.type === "link" || node.type === "definition") && typeof node.url === "string") targets.push(node.url);
    node.children?.forEach(visit);
  };
  visit(fromMarkdown(markdown) as Node);
  return targets;
}

const sorted = (ids: readonly string[]) => [...ids].sort();

/**
 * Refuses the text when the knowledge read again (`current`, null when it
 * could not be read) differs from the turn's, or when it links outside it.
 */
export function checkPersonaSources(first: PersonaKnowledge, current: PersonaKnowledge | null, text: string): void {
  if (!current) throw new Error(translate("creativeTable.turn.sourcesUnverified"));
  const readers = sorted(first.readerIds);
  const now = sorted(current.readerIds);
  const hashes = new Map(current.sources.map((source) => [source.id, source.content_hash]));
  const sameReaders = readers.length === now.length && readers.every((id, index) => id === now[index]);
  if (!sameReaders || first.sources.some((source) => hashes.get(source.id) !== source.content_hash))
    throw new Error(translate("creativeTable.turn.sourcesChanged"));
  const hrefs = new Set(first.sources.map((source) => source.href));
  if (linkTargets(text).some((target) => !hrefs.has(target)))
    throw new Error(translate("creativeTable.turn.sourceNotShared"));
}
