import { describe, expect, it, vi } from "vitest";
import type { ProjectResource } from "@/features/project-resources";
import { FunctionCallError } from "@/platform/backend";
import { buildAnalysisSources, draftAnalysisDocument, type DocumentConverter } from "./analysisSources";

const PDF = "application/pdf";
const DOCX = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

const resource = (id: string, filename: string, content_type: string, byte_size = 3) =>
  ({ id, filename, content_type, byte_size }) as ProjectResource;

const noConversion: DocumentConverter = () => Promise.reject(new Error("no document expected"));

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
      convert: noConversion,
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
  ])("refuses %s", async (_, resources, text, message) => {
    await expect(
      buildAnalysisSources({ resources, text, filename: "analisi", read, convert: noConversion }),
    ).rejects.toThrow(message);
  });
});

describe("analysis sources from PDF and Word documents", () => {
  const bytes = { pdf: new Blob(["%PDF-1.4"]), docx: new Blob(["PK"]) };
  const read = async (entry: ProjectResource) => (entry.content_type === PDF ? bytes.pdf : bytes.docx);

  it("take the backend's text of each document, normalised, in their order", async () => {
    const convert = vi.fn<DocumentConverter>(async (_, filename) => ({
      text: filename.endsWith(".pdf") ? "  Capitolato\r\nRequisiti\r\n" : "Brief\n",
      images: [],
    }));
    const sources = await buildAnalysisSources({
      resources: [resource("p", "capitolato.pdf", PDF), resource("w", "brief.docx", DOCX)],
      text: "",
      filename: "analisi",
      read,
      convert,
    });
    expect(sources).toEqual([
      { id: "source_1", filename: "capitolato.pdf", text: "Capitolato\nRequisiti", resourceId: "p" },
      { id: "source_2", filename: "brief.docx", text: "Brief", resourceId: "w" },
    ]);
    expect(convert.mock.calls).toEqual([
      [bytes.pdf, "capitolato.pdf", PDF],
      [bytes.docx, "brief.docx", DOCX],
    ]);
  });

  it.each<[string, ProjectResource, DocumentConverter, string]>([
    [
      "a document over 5 MB, before sending it",
      resource("p", "grande.pdf", PDF, 5 * 1024 * 1024 + 1),
      noConversion,
      "grande.pdf: per l’analisi i documenti PDF e Word non possono superare 5 MB.",
    ],
    [
      "a document without text",
      resource("p", "scansione.pdf", PDF),
      async () => ({ text: " \n ", images: [] }),
      "scansione.pdf: il documento non contiene testo leggibile.",
    ],
    [
      "a damaged document, in the user's language",
      resource("w", "rotto.docx", DOCX),
      () => Promise.reject(new FunctionCallError("The document is damaged", "damaged_document")),
      "rotto.docx: il documento è danneggiato o non è un file PDF o Word valido.",
    ],
    [
      "a failure without a code, by its own text",
      resource("w", "brief.docx", DOCX),
      () => Promise.reject(new Error("Rete non raggiungibile")),
      "Rete non raggiungibile",
    ],
    [
      "a document whose images would have to become resources",
      resource("p", "tavole.pdf", PDF),
      async () => ({ text: "![](plinthwick-resource:img-1)", images: [{ ref: "img-1" }] }),
      "tavole.pdf: le immagini estratte dai documenti non sono ancora gestite per l’analisi.",
    ],
  ])("refuse %s", async (_, document, convert, message) => {
    await expect(
      buildAnalysisSources({ resources: [document], text: "", filename: "analisi", read, convert }),
    ).rejects.toThrow(message);
  });
});
