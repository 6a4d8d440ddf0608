// A plan draft stopped on gaps of the analysis waits for that analysis: it
// may go on once the same analysis has been published again past the
// revision the draft was written from, with its decisions settled.
import { z } from "zod";
import type { AnalysisRecord, AnalysisStatus } from "@/features/project-analysis";

export const isReadyForPlanning = (status: AnalysisStatus) => status === "ready_for_planning" || status === "completed";

/** "checking" while the analysis loads; otherwise whether the draft may go on, or why not. */
export type DraftAnalysisState = "checking" | "ready" | "otherAnalysis" | "unresolved";

const draftHeaderSchema = z.object({ analysis: z.object({ id: z.string(), revision: z.number() }) });

/** The analysis the draft's header names, or null when it names none. */
export function draftAnalysisOf(header: unknown): { id: string; revision: number } | null {
  const parsed = draftHeaderSchema.safeParse(header);
  return parsed.success ? parsed.data.analysis : null;
}

export function draftAnalysisState(
  header: unknown,
  record: Pick<AnalysisRecord, "id" | "publishedRevision" | "document"> | null | undefined,
): DraftAnalysisState {
  if (record === undefined) return "checking";
  const wanted = draftAnalysisOf(header);
  if (!record || !wanted || record.id !== wanted.id) return "otherAnalysis";
  const republished = record.publishedRevision !== null && record.publishedRevision > wanted.revision;
  return republished && isReadyForPlanning(record.document.status) ? "ready" : "unresolved";
}
