// The architecture track of an analysis: the passages the agent proposed as
// architectural are kept for a later grill or waived, the grill is started
// with the place its result goes to, left, and completed once no
// architecture decision is open. Each move returns a new, validated analysis.
import { translate } from "@/platform/i18n/translator";
import { isOpenArchitectureDecision, parseAnalysisDocument, type AnalysisDocument } from "./analysisDocument";

export type ArchitectureMode = "park" | "waive";
export type ArchitecturePlacement = "inline" | "separate";

const passagesOf = (analysis: AnalysisDocument) => analysis.architecturePassages ?? [];

/** The proposed passages kept as "parked" (only those selected) or all waived. */
export function confirmArchitecture(
  analysis: AnalysisDocument,
  selectedIds: readonly string[],
  mode: ArchitectureMode,
): AnalysisDocument {
  const selected = new Set(selectedIds);
  const base = { ...analysis, architecturePlacement: undefined, architectureContinuePlan: false };
  if (mode === "waive" || !selected.size) {
    const architecturePassages = passagesOf(analysis).map((passage) =>
      passage.status === "proposed" ? { ...passage, status: "waived" as const } : passage,
    );
    return parseAnalysisDocument({ ...base, architecturePassages, architectureStatus: "waived" });
  }
  const architecturePassages = passagesOf(analysis)
    .filter((passage) => passage.status !== "proposed" || selected.has(passage.id))
    .map((passage) => (passage.status === "proposed" ? { ...passage, status: "parked" as const } : passage));
  return parseAnalysisDocument({ ...base, architecturePassages, architectureStatus: "pending" });
}

/** A placement must be chosen before the grill: pending, with parked passages and none set. */
export function needsPlacement(analysis: AnalysisDocument): boolean {
  return (
    analysis.architectureStatus === "pending" &&
    !analysis.architecturePlacement &&
    passagesOf(analysis).some((passage) => passage.status === "parked")
  );
}

/** The analysis set to grilling with its placement: the one given, the stored one, else inline for included passages. */
export function startArchitectureGrill(
  analysis: AnalysisDocument,
  options: { placement?: ArchitecturePlacement | null; continuePlan: boolean },
): AnalysisDocument {
  const included = passagesOf(analysis).some((passage) => passage.status === "included");
  const placement = options.placement ?? analysis.architecturePlacement ?? (included ? "inline" : undefined);
  if (!placement && passagesOf(analysis).some((passage) => passage.status === "parked")) {
    throw new Error(translate("analysisModel.placementNeeded"));
  }
  return parseAnalysisDocument({
    ...analysis,
    architectureStatus: "grilling",
    architecturePlacement: placement,
    architectureContinuePlan: options.continuePlan,
  });
}

/** The grill completed when it runs and no architecture decision is left open; null when nothing changes. */
export function completedArchitectureGrill(analysis: AnalysisDocument): AnalysisDocument | null {
  if (analysis.architectureStatus !== "grilling" || analysis.decisions.some(isOpenArchitectureDecision)) return null;
  return parseAnalysisDocument({ ...analysis, architectureStatus: "complete" });
}

/** Every passage waived: the project goes to the plan without architecture. */
export function waiveArchitecture(analysis: AnalysisDocument): AnalysisDocument {
  return parseAnalysisDocument({
    ...analysis,
    architecturePassages: passagesOf(analysis).map((passage) => ({ ...passage, status: "waived" as const })),
    architectureStatus: "waived",
    architectureContinuePlan: false,
  });
}

/** The grill left: back to pending when it asked nothing yet, else kept as it is; null when nothing changes. */
export function leftArchitectureGrill(analysis: AnalysisDocument): AnalysisDocument | null {
  const asked = analysis.decisions.some((decision) => decision.scope === "architecture");
  if (analysis.architectureStatus !== "grilling" || asked) return null;
  return parseAnalysisDocument({ ...analysis, architectureStatus: "pending", architectureContinuePlan: false });
}

/** The architecture document of the source when the architecture goes in a separate document, else "". */
export function architectureDocumentText(analysis: AnalysisDocument, sourceId: string): string {
  if (analysis.architecturePlacement !== "separate") return "";
  return (analysis.architectureDocuments ?? []).find((document) => document.sourceId === sourceId)?.text ?? "";
}

export interface ArchitectureChoice {
  field: string;
  value: string;
  origin: "analysis";
  evidence: string;
  originalValue: string;
  overrideReason: string;
}

/** The technical choices the completed grill settled: one per resolved architecture decision with a response. */
export function technicalSetupFromArchitecture(
  analysis: AnalysisDocument,
): { confirmed: true; decisions: ArchitectureChoice[] } | null {
  if (analysis.architectureStatus !== "complete") return null;
  const decisions = analysis.decisions
    .filter((decision) => decision.scope === "architecture" && decision.status === "resolved" && decision.response)
    .map((decision) => {
      const value = (decision.response ?? "").slice(0, 500);
      return {
        field: decision.title.slice(0, 200),
        value,
        origin: "analysis" as const,
        evidence: (decision.narrativeQuote ?? decision.sourceQuote ?? decision.rationale).slice(0, 2000),
        // The settled value is the one found: changing it later asks for a reason.
        originalValue: value,
        overrideReason: "",
      };
    });
  return { confirmed: true, decisions };
}
