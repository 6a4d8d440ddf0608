// A small analysis the model tests start from: one source, its section, a
// requirement quoted from it with evidence, and one open decision.
import type { AnalysisDocument } from "./analysisDocument";

export const ANALYSIS_ID = "2f1c7c1e-3d4b-4d5e-9f60-7a8b9c0d1e2f";
export const SOURCE_HASH = "a".repeat(64);
const SOURCE_TEXT = "# Sito\nIl menu mostra i piatti con i prezzi.\nLe foto arrivano dal fotografo.";

export function analysisFixture(): AnalysisDocument {
  return {
    id: ANALYSIS_ID,
    revision: 3,
    status: "awaiting_decisions",
    sources: [{ id: "source_text", filename: "analisi.md", text: SOURCE_TEXT }],
    functionalDocuments: [{ sourceId: "source_text", text: "# Sito\n\nIl menu mostra i piatti con i prezzi." }],
    architecturePassages: [],
    architectureDocuments: [],
    architectureStatus: "none",
    architectureContinuePlan: false,
    sections: [{ id: "section_source_text", sourceId: "source_text", title: "analisi.md", text: SOURCE_TEXT }],
    requirements: [
      {
        id: "R1",
        sectionId: "section_source_text",
        text: "Il menu mostra i prezzi",
        sourceQuote: "Il menu mostra i piatti con i prezzi.",
        evidence: [
          {
            sourceId: "source_text",
            sourceHash: SOURCE_HASH,
            startLine: 2,
            endLine: 2,
            quote: "Il menu mostra i piatti con i prezzi.",
          },
        ],
        acceptanceCriteria: [{ id: "C1", text: "Ogni piatto ha un prezzo" }],
      },
    ],
    nonFunctionalRequirements: [],
    domainRules: [],
    mainFlows: [],
    assumptions: [],
    outOfScope: [],
    risks: [],
    decisions: [
      {
        decision_id: "D1",
        analysis_id: ANALYSIS_ID,
        title: "Valuta",
        description: "La valuta dei prezzi non è indicata.",
        decision_type: "missing_information",
        related_section_ids: ["section_source_text"],
        related_requirement_ids: ["R1"],
        related_acceptance_criteria_ids: ["C1"],
        question: "In quale valuta sono i prezzi?",
        suggested_options: ["Euro", "Franchi"],
        recommended_option: "Euro",
        blocking: true,
        priority: "high",
        status: "pending",
        rationale: "Serve per mostrare i prezzi.",
        response: null,
      },
    ],
  };
}
