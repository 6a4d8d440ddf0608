// What the analysis assistant reads and may change: every block of every
// source's displayed text as a numbered passage ("p1", "p2", …), the checks
// its reply passes before anything of it is shown, and a proposal's edits
// applied to the sources' texts.
import { z } from "zod";
import type { AnalysisDocument } from "./analysisDocument";
import { displayedText, replaceSourceDocument } from "./analysisWorkflow";
import { markdownBlocks, type MarkdownBlock } from "./markdownBlocks";

export type AssistantIntent = "ask" | "edit";

export interface Passage {
  passageId: string;
  sourceId: string;
  filename: string;
  block: MarkdownBlock;
}

export interface PassageEdit {
  passageId: string;
  replacement: string;
}

export function analysisPassages(analysis: AnalysisDocument): Passage[] {
  let count = 0;
  return analysis.sources.flatMap((source) =>
    markdownBlocks(displayedText(analysis, source.id)).map((block) => {
      count += 1;
      return { passageId: `p${count}`, sourceId: source.id, filename: source.filename, block };
    }),
  );
}

export const assistantReplySchema = z.strictObject({
  answer: z.string().trim().min(1).max(6000),
  references: z.array(z.string().min(1).max(32)).max(6),
  edits: z.array(z.strictObject({ passageId: z.string().min(1).max(32), replacement: z.string().max(20_000) })).max(20),
});
export type AssistantReply = z.infer<typeof assistantReplySchema>;

/**
 * The reply when it holds: references only to passages given, no edits when
 * asking, edits only of editable passages and each passage at most once;
 * otherwise the text key of what is wrong.
 */
export function checkedReply(
  answer: unknown,
  intent: AssistantIntent,
  passageIds: readonly string[],
  editable: readonly string[],
): { reply: AssistantReply } | { problem: string } {
  const parsed = assistantReplySchema.safeParse(answer);
  if (!parsed.success) return { problem: "replyInvalid" };
  const reply = parsed.data;
  const known = new Set(passageIds);
  if (reply.references.some((id) => !known.has(id))) return { problem: "unknownReference" };
  if (intent === "ask" && reply.edits.length) return { problem: "askNoEdits" };
  const allowed = new Set(editable);
  if (reply.edits.some((edit) => !allowed.has(edit.passageId))) return { problem: "editOutside" };
  if (new Set(reply.edits.map((edit) => edit.passageId)).size !== reply.edits.length) return { problem: "editTwice" };
  return { reply };
}

/** The analysis with each edited passage replaced (an empty replacement removes it), source by source. */
export function applyPassageEdits(analysis: AnalysisDocument, edits: readonly PassageEdit[]): AnalysisDocument {
  const passages = new Map(analysisPassages(analysis).map((passage) => [passage.passageId, passage]));
  const bySource = new Map<string, Array<{ block: MarkdownBlock; replacement: string }>>();
  for (const edit of edits) {
    const passage = passages.get(edit.passageId);
    if (!passage) throw new Error(edit.passageId);
    bySource.set(passage.sourceId, [
      ...(bySource.get(passage.sourceId) ?? []),
      { block: passage.block, replacement: edit.replacement.trim() },
    ]);
  }
  let result = analysis;
  for (const [sourceId, changes] of bySource) {
    let text = displayedText(analysis, sourceId);
    // From the end, so that earlier offsets stay where they were.
    for (const { block, replacement } of [...changes].sort((a, b) => b.block.start - a.block.start)) {
      const end = replacement ? block.end : text.slice(block.end).match(/^\n*/)![0].length + block.end;
      text = `${text.slice(0, block.start)}${replacement}${text.slice(end)}`;
    }
    result = replaceSourceDocument(result, "functionalDocuments", sourceId, text.trimEnd());
  }
  return result;
}

/** Something the next message is about: a passage picked whole, or text selected inside passages. */
export interface ContextItem {
  label: string;
  quote: string;
  passageIds: string[];
}

export const SELECTION_MIN = 4;
export const SELECTION_MAX = 2000;

/** A passage picked whole, labelled by its file and the start of its text. */
export function passageContext(passage: Passage): ContextItem {
  return {
    label: `${passage.filename} · ${passage.block.text.slice(0, 48)}`,
    quote: passage.block.text,
    passageIds: [passage.passageId],
  };
}

/**
 * Text selected in the source's blocks starting at `blockStarts`, as a context
 * item labelled by its quoted start; null when the selection is too short or
 * too long to ask about, or lies outside the source's passages.
 */
export function selectionContext(
  passages: readonly Passage[],
  sourceId: string,
  selected: string,
  blockStarts: readonly number[],
): ContextItem | null {
  const quote = selected.trim();
  if (quote.length < SELECTION_MIN || quote.length > SELECTION_MAX) return null;
  const passageIds = passages
    .filter((passage) => passage.sourceId === sourceId && blockStarts.includes(passage.block.start))
    .map((passage) => passage.passageId);
  if (!passageIds.length) return null;
  return { label: `«${quote.slice(0, 48)}»`, quote, passageIds };
}

/** The passages the items are about, each once. */
export function contextPassageIds(items: readonly ContextItem[]): string[] {
  return [...new Set(items.flatMap((item) => item.passageIds))];
}
