import { describe, expect, it } from "vitest";
import type { AnalysisDecision, AnalysisDocument } from "./analysisDocument";
import {
  completedArchitectureGrill,
  confirmArchitecture,
  leftArchitectureGrill,
  needsPlacement,
  startArchitectureGrill,
  technicalSetupFromArchitecture,
  waiveArchitecture,
} from "./analysisArchitecture";
import { analysisIntentOf } from "../api/analysisAgentRun";
import { analysisFixture } from "./analysisFixture";
import { applyDecisionReplies, decisionsToAnswer } from "./analysisWorkflow";

const passage = (id: string, status: "proposed" | "included" | "parked" | "waived") => ({
  id,
  title: `Passaggio ${id}`,
  sourceId: "source_text",
  startLine: 3,
  endLine: 3,
  quote: "Le foto arrivano dal fotografo.",
  status,
});

function withArchitecture(edit: Partial<AnalysisDocument>): AnalysisDocument {
  const analysis = analysisFixture();
  analysis.decisions[0] = { ...analysis.decisions[0], status: "resolved", response: "Euro" };
  return { ...analysis, status: "ready_for_planning", ...edit };
}

const architectureDecision = (status: AnalysisDecision["status"], response: string | null): AnalysisDecision => ({
  ...analysisFixture().decisions[0],
  decision_id: "A1",
  scope: "architecture",
  title: "Hosting",
  question: "Dove si pubblica il sito?",
  suggested_options: ["Statico", "Server"],
  recommended_option: "Statico",
  blocking: false,
  status,
  response,
  sourceQuote: "Le foto arrivano dal fotografo.",
});

describe("choosing the architectural passages", () => {
  const proposed = withArchitecture({
    architectureStatus: "proposed",
    architecturePassages: [passage("P1", "proposed"), passage("P2", "proposed"), passage("P3", "included")],
    architecturePlacement: "inline",
    architectureContinuePlan: true,
  });

  it.each([
    [
      "keeps only the selected ones, parked",
      ["P2"],
      "park",
      "pending",
      [
        ["P2", "parked"],
        ["P3", "included"],
      ],
    ],
    [
      "waives every proposed one",
      ["P1"],
      "waive",
      "waived",
      [
        ["P1", "waived"],
        ["P2", "waived"],
        ["P3", "included"],
      ],
    ],
    [
      "waives them all when nothing is selected",
      [],
      "park",
      "waived",
      [
        ["P1", "waived"],
        ["P2", "waived"],
        ["P3", "included"],
      ],
    ],
  ] as const)("%s", (_, ids, mode, status, passages) => {
    const confirmed = confirmArchitecture(proposed, ids, mode);
    expect(confirmed.architectureStatus).toBe(status);
    expect(confirmed.architecturePassages?.map((p) => [p.id, p.status])).toEqual(passages);
    expect([confirmed.architecturePlacement, confirmed.architectureContinuePlan]).toEqual([undefined, false]);
  });
});

describe("the architecture grill", () => {
  const parked = withArchitecture({ architectureStatus: "pending", architecturePassages: [passage("P1", "parked")] });

  it("needs a placement for parked passages before it starts", () => {
    expect(needsPlacement(parked)).toBe(true);
    expect(() => startArchitectureGrill(parked, { continuePlan: false })).toThrow(
      "Scegli se accodare l’architettura o creare un documento separato.",
    );
    const grilling = startArchitectureGrill(parked, { placement: "separate", continuePlan: true });
    expect(grilling).toMatchObject({
      architectureStatus: "grilling",
      architecturePlacement: "separate",
      architectureContinuePlan: true,
    });
    expect(needsPlacement(grilling)).toBe(false);
  });

  it("places included passages inline by default", () => {
    const included = withArchitecture({
      architectureStatus: "pending",
      architecturePassages: [passage("P1", "included")],
    });
    expect(startArchitectureGrill(included, { continuePlan: false }).architecturePlacement).toBe("inline");
  });

  it("puts the architecture decisions to the user and answers them, not the functional ones", () => {
    const grilling = withArchitecture({
      architectureStatus: "grilling",
      architecturePlacement: "inline",
      architecturePassages: [passage("P1", "parked")],
      decisions: [
        { ...analysisFixture().decisions[0], status: "resolved", response: "Euro" },
        architectureDecision("pending", null),
      ],
    });
    expect(decisionsToAnswer(grilling).map((d) => d.decision_id)).toEqual(["A1"]);
    const answered = applyDecisionReplies(grilling, [
      { decisionId: "A1", question: "Dove si pubblica il sito?", response: "Statico", reject: false },
    ]);
    expect(answered.decisions[1]).toMatchObject({ status: "answered", response: "Statico" });
    expect(completedArchitectureGrill(answered)).toBeNull();
    expect(leftArchitectureGrill(answered)).toBeNull();

    const resolved = { ...answered, decisions: [answered.decisions[0], architectureDecision("resolved", "Statico")] };
    const complete = completedArchitectureGrill(resolved);
    expect(complete?.architectureStatus).toBe("complete");
    expect(technicalSetupFromArchitecture(complete!)).toEqual({
      confirmed: true,
      decisions: [
        {
          field: "Hosting",
          value: "Statico",
          origin: "analysis",
          evidence: "Le foto arrivano dal fotografo.",
          originalValue: "Statico",
          overrideReason: "",
        },
      ],
    });
  });

  it("goes back to pending when left before asking anything, and may be given up", () => {
    const grilling = withArchitecture({
      architectureStatus: "grilling",
      architecturePlacement: "inline",
      architectureContinuePlan: true,
      architecturePassages: [passage("P1", "parked")],
    });
    expect(leftArchitectureGrill(grilling)).toMatchObject({
      architectureStatus: "pending",
      architectureContinuePlan: false,
    });
    expect(technicalSetupFromArchitecture(grilling)).toBeNull();
    const waived = waiveArchitecture(grilling);
    expect([waived.architectureStatus, waived.architecturePassages?.[0].status]).toEqual(["waived", "waived"]);
  });
});

describe("the intent of the agent's next run", () => {
  const record = (document: AnalysisDocument) => ({ document }) as Parameters<typeof analysisIntentOf>[0];
  const fresh = { ...analysisFixture(), requirements: [], decisions: [], status: "draft" as const };
  it.each([
    ["a draft nothing has classified yet", fresh, "classify"],
    ["a draft whose passages wait for the grill", { ...fresh, architectureStatus: "pending" as const }, "generate"],
    [
      "a draft with a waived architecture",
      { ...fresh, architectureStatus: "waived" as const, architecturePassages: [passage("P1", "waived")] },
      "generate",
    ],
    ["a running grill", withArchitecture({ architectureStatus: "grilling" }), "architecture"],
    [
      "saved answers, also during the grill",
      withArchitecture({
        architectureStatus: "grilling",
        decisions: [architectureDecision("answered", "Statico")],
      }),
      "incorporate",
    ],
    ["a structured analysis", withArchitecture({}), "generate"],
  ] as const)("%s", (_, document, intent) => {
    expect(analysisIntentOf(record(document as AnalysisDocument))).toBe(intent);
  });
});
