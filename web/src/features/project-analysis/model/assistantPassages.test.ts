import { describe, expect, it } from "vitest";
import type { AnalysisDocument } from "./analysisDocument";
import { analysisPassages, applyPassageEdits, checkedReply, selectionContext } from "./assistantPassages";

const analysis = {
  id: "1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed",
  revision: 3,
  status: "draft",
  sources: [
    { id: "menu", filename: "menu.md", text: "# Menu\n\nI piatti.\n\nI prezzi." },
    { id: "foto", filename: "foto.md", text: "Le foto." },
  ],
  functionalDocuments: [],
  sections: [],
  requirements: [],
  decisions: [],
} as unknown as AnalysisDocument;

describe("the assistant's passages", () => {
  it("numbers every block of every source in order", () => {
    expect(
      analysisPassages(analysis).map((passage) => [passage.passageId, passage.sourceId, passage.block.text]),
    ).toEqual([
      ["p1", "menu", "# Menu"],
      ["p2", "menu", "I piatti."],
      ["p3", "menu", "I prezzi."],
      ["p4", "foto", "Le foto."],
    ]);
  });

  const reply = (extra: Record<string, unknown>) => ({ answer: "Ecco.", references: [], edits: [], ...extra });
  const edit = (passageId: string) => ({ passageId, replacement: "Nuovo" });
  it.each([
    ["a plain answer", "ask", reply({ references: ["p2"] }), [], null],
    ["a reference to no passage", "ask", reply({ references: ["p9"] }), [], "unknownReference"],
    ["an edit when asking", "ask", reply({ edits: [edit("p2")] }), [], "askNoEdits"],
    ["an edit of the selection", "edit", reply({ edits: [edit("p2")] }), ["p2"], null],
    ["an edit outside the selection", "edit", reply({ edits: [edit("p3")] }), ["p2"], "editOutside"],
    ["two edits of one passage", "edit", reply({ edits: [edit("p2"), edit("p2")] }), ["p2"], "editTwice"],
    ["an empty answer", "ask", reply({ answer: " " }), [], "replyInvalid"],
  ] as const)("%s", (_name, intent, answer, editable, problem) => {
    const checked = checkedReply(answer, intent, ["p1", "p2", "p3", "p4"], editable);
    expect("problem" in checked ? checked.problem : null).toBe(problem);
  });

  it("replaces and removes passages, each in its own source", () => {
    const edited = applyPassageEdits(analysis, [
      { passageId: "p3", replacement: "I prezzi in euro." },
      { passageId: "p2", replacement: "" },
      { passageId: "p4", replacement: "Le foto del fotografo." },
    ]);
    expect(edited.functionalDocuments).toEqual([
      { sourceId: "menu", text: "# Menu\n\nI prezzi in euro." },
      { sourceId: "foto", text: "Le foto del fotografo." },
    ]);
  });
});

describe("text selected in the passages", () => {
  const passages = analysisPassages(analysis);
  const [, piatti, prezzi] = passages.map((passage) => passage.block.start);
  it.each([
    ["3 characters", "pia", null],
    ["4 characters", "piat", "«piat»"],
    ["4 characters once trimmed", "  piat \n", "«piat»"],
    ["2000 characters", "x".repeat(2000), `«${"x".repeat(48)}»`],
    ["2001 characters", "x".repeat(2001), null],
  ])("offers %s to ask about", (_name, text, label) => {
    expect(selectionContext(passages, "menu", text, [piatti])?.label ?? null).toBe(label);
  });

  it("quotes the selection and names the source's passages it spans", () => {
    expect(selectionContext(passages, "menu", "piatti.\n\nI prezzi", [piatti, prezzi])).toEqual({
      label: "«piatti.\n\nI prezzi»",
      quote: "piatti.\n\nI prezzi",
      passageIds: ["p2", "p3"],
    });
    // The foto source's only passage starts at 0, as the menu's heading does.
    expect(selectionContext(passages, "foto", "Le foto", [0])?.passageIds).toEqual(["p4"]);
    expect(selectionContext(passages, "menu", "piatti", [999])).toBeNull();
  });
});
