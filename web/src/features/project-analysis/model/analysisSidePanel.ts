// Which side panel the analysis page shows beside the document: the
// assistant once there are requirements to ask about, the workflow while the
// analysis is still being made, none while decisions wait for an answer.
import { decisionsToAnswer } from "./analysisWorkflow";
import type { AnalysisDocument } from "./analysisDocument";

export type AnalysisSidePanel = "assistant" | "workflow";

/** The panel the page opens on for the analysis as it stands. */
export function preferredSidePanel(analysis: AnalysisDocument): AnalysisSidePanel | null {
  if (decisionsToAnswer(analysis).length) return null;
  return analysis.status === "analyzing" || !analysis.requirements.length ? "workflow" : "assistant";
}
