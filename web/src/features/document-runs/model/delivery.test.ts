import { describe, expect, it } from "vitest";
import { readDelivery } from "./delivery";

const ANALYSIS = ".plinthwick/documents/analysis/analysis.md";
const gap = { title: "Valuta", description: "Manca", question: "Quale?", suggestedOptions: ["Euro"], reason: "Serve" };
const answer = (fields: Record<string, unknown>) =>
  JSON.stringify({ complete: true, path: ANALYSIS, reason: null, analysisGaps: [], ...fields });

describe("an agent's delivery", () => {
  it("is read from the answer, also inside a code fence", () => {
    expect(readDelivery(answer({}), "analysis").complete).toBe(true);
    expect(readDelivery("Ecco:\n```json\n" + answer({}) + "\n```", "analysis").path).toBe(ANALYSIS);
    const incomplete = readDelivery(
      answer({ complete: false, reason: " Fonti mancanti ", analysisGaps: [gap] }),
      "analysis",
    );
    expect([incomplete.reason, incomplete.analysisGaps.length]).toEqual(["Fonti mancanti", 1]);
  });

  it.each([
    ["complete with a reason", answer({ reason: "ma" }), "La consegna completa non può contenere impedimenti."],
    ["complete with gaps", answer({ analysisGaps: [gap] }), "La consegna completa non può contenere impedimenti."],
    ["incomplete without a reason", answer({ complete: false }), "Una consegna incompleta richiede una motivazione."],
    ["of the other document", answer({ path: ".plinthwick/documents/plan/plan.md" }), "documento diverso"],
    ["of a path outside the documents", answer({ path: "../analysis.md" }), "non è valida"],
    ["with the document copied in", answer({ markdown: "---" }), "non è valida"],
    ["that is no JSON", "Fatto.", "non è valida"],
  ])("is refused when %s", (_case, text, message) => {
    expect(() => readDelivery(text, "analysis")).toThrow(message);
  });
});
