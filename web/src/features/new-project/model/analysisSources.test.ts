import { describe, expect, it } from "vitest";
import type { ProjectResource } from "@/features/project-resources";
import { buildAnalysisSources, draftAnalysisDocument } from "./analysisSources";

const resource = (id: string, filename: string, content_type: string) =>
  ({ id, filename, content_type }) as ProjectResource;

describe("analysis sources", () => {
  const files: Record<string, Blob> = {
    r1: new Blob(["# Brief\r\n\r\nObiettivi  \r\n"]),
    r2: new Blob([new Uint8Array([1, 2, 3])]),
    r3: new Blob([new Uint8Array([1, 2, 3])]),
  };
  const read = async (entry: ProjectResource) => files[entry.id];

  it("puts the written text first, reads text files and cites identical images once", async () => {
    const sources = await buildAnalysisSources({
      resources: [
        resource("r1", "brief.md", "text/markdown"),
        resource("r2", "a.png", "image/png"),
        resource("r3", "b.png", "image/png"),
      ],
      text: "  Un portale per i fornitori\r\n",
      filename: "analisi.txt",
      read,
    });
    expect(sources).toEqual([
      { id: "source_text", filename: "analisi.md", text: "Un portale per i fornitori" },
      { id: "source_1", filename: "brief.md", text: "# Brief\n\nObiettivi", resourceId: "r1" },
      { id: "source_2", filename: "a.png", text: "![a.png](plinthwick-resource:r2)", resourceId: "r2" },
      { id: "source_3", filename: "b.png", text: "![b.png](plinthwick-resource:r2)", resourceId: "r3" },
    ]);
    expect(draftAnalysisDocument(sources).sections[1]).toEqual({
      id: "section_source_1",
      sourceId: "source_1",
      title: "brief.md",
      text: "# Brief\n\nObiettivi",
    });
  });

  it.each([
    ["no text and no file", [], "", "Allega almeno un file o scrivi il testo dell’analisi."],
    [
      "a text over 500,000 characters",
      [],
      "x".repeat(500_001),
      "Il testo supera il limite di 500.000 caratteri. Dividi l’analisi in più documenti.",
    ],
    [
      "a PDF",
      [resource("p", "capitolato.pdf", "application/pdf")],
      "",
      "capitolato.pdf: la conversione dei documenti PDF e Word per l’analisi non è ancora disponibile.",
    ],
  ])("refuses %s", async (_, resources, text, message) => {
    await expect(buildAnalysisSources({ resources, text, filename: "analisi", read })).rejects.toThrow(message);
  });
});
