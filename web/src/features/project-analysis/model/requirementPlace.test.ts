import { describe, expect, it } from "vitest";
import type { AnalysisDocument } from "./analysisDocument";
import { requirementPlace } from "./requirementPlace";

const MENU = "# Menu\n\nIl menu mostra i piatti.\n\n### [R2] Prezzi\n\nOgni piatto ha un prezzo.";
const PHOTOS = "# Foto\n\nLe foto arrivano dal fotografo.";

const analysis = {
  sources: [
    { id: "menu", filename: "menu.md", text: MENU },
    { id: "foto", filename: "foto.md", text: PHOTOS },
  ],
  functionalDocuments: [],
  sections: [
    { id: "section_menu", sourceId: "menu", title: "Menu", text: MENU },
    { id: "section_foto", sourceId: "foto", title: "Foto", text: PHOTOS },
  ],
  requirements: [
    { id: "R1", sectionId: "section_menu", text: "Piatti", sourceQuote: "mostra i piatti", acceptanceCriteria: [] },
    { id: "R2", sectionId: "section_menu", text: "Prezzi", acceptanceCriteria: [] },
    { id: "R3", sectionId: "section_foto", text: "Le foto arrivano", acceptanceCriteria: [] },
    { id: "R4", sectionId: "section_foto", text: "Un video", acceptanceCriteria: [] },
  ],
  nonFunctionalRequirements: [
    {
      id: "N1",
      text: "Veloce",
      evidence: [{ sourceId: "foto", sourceHash: "0".repeat(64), startLine: 3, endLine: 3, quote: "dal fotografo" }],
      acceptanceCriteria: [],
    },
  ],
} as unknown as AnalysisDocument;

describe("where a requirement stands", () => {
  it.each([
    ["by its quote", "R1", { sourceId: "menu", blockStart: MENU.indexOf("Il menu") }],
    ["by its tag in a heading", "R2", { sourceId: "menu", blockStart: MENU.indexOf("### [R2]") }],
    ["by its text, in its own source", "R3", { sourceId: "foto", blockStart: PHOTOS.indexOf("Le foto") }],
    ["nowhere in its source", "R4", { sourceId: "foto", blockStart: null }],
    ["a non-functional one by its evidence", "N1", { sourceId: "foto", blockStart: PHOTOS.indexOf("Le foto") }],
  ])("%s", (_name, id, place) => {
    expect(requirementPlace(analysis, id)).toEqual(place);
  });

  it("knows no requirement it does not hold", () => {
    expect(requirementPlace(analysis, "R9")).toBeNull();
  });
});
