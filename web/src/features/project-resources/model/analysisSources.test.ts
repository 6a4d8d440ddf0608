import { describe, expect, it, vi } from "vitest";
import type { ProjectResource } from "./resourceFiles";
import { FunctionCallError } from "@/platform/backend";
import {
  buildAnalysisSources,
  childImageFilename,
  draftAnalysisDocument,
  type ChildImageUpload,
  type ChildImageUploader,
  type DocumentConverter,
  type ExtractedImage,
} from "./analysisSources";

const PDF = "application/pdf";
const DOCX = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const DOC = "application/msword";

const resource = (id: string, filename: string, content_type: string, byte_size = 3) =>
  ({ id, filename, content_type, byte_size }) as ProjectResource;

const noConversion: DocumentConverter = () => Promise.reject(new Error("no document expected"));
const noUpload: ChildImageUploader = () => Promise.reject(new Error("no upload expected"));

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
      uploadImages: noUpload,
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
      buildAnalysisSources({
        resources,
        text,
        filename: "analisi",
        read,
        convert: noConversion,
        uploadImages: noUpload,
      }),
    ).rejects.toThrow(message);
  });
});

describe("analysis sources from PDF and Word documents", () => {
  const bytes = { pdf: new Blob(["%PDF-1.4"]), docx: new Blob(["PK"]), doc: new Blob(["\xd0\xcf"]) };
  const read = async (entry: ProjectResource) =>
    entry.content_type === PDF ? bytes.pdf : entry.content_type === DOC ? bytes.doc : bytes.docx;

  it("take the backend's text of each document, normalised, in their order", async () => {
    const convert = vi.fn<DocumentConverter>(async (_, filename) => ({
      text: filename.endsWith(".pdf") ? "  Capitolato\r\nRequisiti\r\n" : "Brief\n",
      images: [],
    }));
    const sources = await buildAnalysisSources({
      resources: [
        resource("p", "capitolato.pdf", PDF),
        resource("w", "brief.docx", DOCX),
        resource("d", "vecchio.doc", DOC),
      ],
      text: "",
      filename: "analisi",
      read,
      convert,
      uploadImages: noUpload,
    });
    expect(sources).toEqual([
      { id: "source_1", filename: "capitolato.pdf", text: "Capitolato\nRequisiti", resourceId: "p" },
      { id: "source_2", filename: "brief.docx", text: "Brief", resourceId: "w" },
      { id: "source_3", filename: "vecchio.doc", text: "Brief", resourceId: "d" },
    ]);
    expect(convert.mock.calls).toEqual([
      [bytes.pdf, "capitolato.pdf", PDF],
      [bytes.docx, "brief.docx", DOCX],
      [bytes.doc, "vecchio.doc", DOC],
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
  ])("refuse %s", async (_, document, convert, message) => {
    await expect(
      buildAnalysisSources({
        resources: [document],
        text: "",
        filename: "analisi",
        read,
        convert,
        uploadImages: noUpload,
      }),
    ).rejects.toThrow(message);
  });
});

describe("analysis sources citing the pictures of their documents", () => {
  const base64 = (...bytes: number[]) => btoa(String.fromCharCode(...bytes));
  const picture = (ref: string, data: string, page: number | null, mimeType = "image/png"): ExtractedImage => ({
    data,
    mimeType,
    page,
    width: 40,
    height: 30,
    ref,
  });
  const [red, blue] = [base64(1, 2, 3), base64(4, 5, 6)];
  /** Each picture's Markdown as the backend writes it, pointing at the id given in its place. */
  const cite = (...ids: string[]) =>
    ids.map((id, index) => `![image-${index + 1}](plinthwick-resource:${id})`).join("\n");
  const convertTo =
    (images: ExtractedImage[]): DocumentConverter =>
    async () => ({ text: `Pianta\n${cite(...images.map((image) => image.ref))}`, images });
  const read = async (entry: ProjectResource) =>
    entry.content_type === PDF ? new Blob(["%PDF-1.4"]) : new Blob([new Uint8Array([4, 5, 6])]);
  const child = (id: string, filename: string, page: number) =>
    ({ ...resource(id, filename, "image/png"), kind: "image", parent_resource_id: "p", page }) as ProjectResource;

  it("uploads them under their document, named by page, and cites identical bytes once", async () => {
    const uploads: ChildImageUpload[] = [];
    const uploadImages = vi.fn<ChildImageUploader>(async (images) => uploads.push(...images));
    const sources = await buildAnalysisSources({
      resources: [resource("p", "Capitolato.pdf", PDF), resource("photo", "foto.png", "image/png")],
      text: "",
      filename: "analisi",
      read,
      convert: convertTo([
        picture("image-1", red, 1),
        picture("image-2", blue, 2, "image/jpeg"),
        picture("image-3", red, 2),
      ]),
      uploadImages,
    });
    expect(uploadImages).toHaveBeenCalledTimes(1);
    expect(uploads.map(({ id: _, blob: __, ...rest }) => rest)).toEqual([
      { filename: "Capitolato-p1-1.png", parentId: "p", page: 1, width: 40, height: 30 },
      { filename: "Capitolato-p2-2.jpg", parentId: "p", page: 2, width: 40, height: 30 },
    ]);
    expect(uploads[1].blob.type).toBe("image/jpeg");
    expect([...new Uint8Array(await uploads[1].blob.arrayBuffer())]).toEqual([4, 5, 6]);
    const [redId, blueId] = uploads.map((upload) => upload.id);
    expect(sources[0].text).toBe(`Pianta\n${cite(redId, blueId, redId)}`);
    // a resource with the bytes of an extracted picture is cited as that picture
    expect(sources[1].text).toBe(`![foto.png](plinthwick-resource:${blueId})`);
  });

  it("reuse the document's stored pictures when there are as many, else upload anew", async () => {
    const stored = [child("c2", "Capitolato-p2-2.png", 2), child("c1", "Capitolato-p1-1.png", 1)];
    const images = [picture("image-1", red, 1), picture("image-2", blue, 2)];
    const reused = await buildAnalysisSources({
      resources: [resource("p", "Capitolato.pdf", PDF), ...stored],
      text: "",
      filename: "analisi",
      read,
      convert: convertTo(images),
      uploadImages: noUpload,
    });
    expect(reused).toEqual([
      { id: "source_1", filename: "Capitolato.pdf", text: `Pianta\n${cite("c1", "c2")}`, resourceId: "p" },
    ]);

    const uploadImages = vi.fn<ChildImageUploader>(async () => undefined);
    const [renewed] = await buildAnalysisSources({
      resources: [resource("p", "Capitolato.pdf", PDF), stored[1]],
      text: "",
      filename: "analisi",
      read,
      convert: convertTo(images),
      uploadImages,
    });
    const uploaded = uploadImages.mock.calls[0][0].map((upload) => upload.id);
    expect(uploaded).toHaveLength(2);
    expect(renewed.text).toBe(`Pianta\n${cite(...uploaded)}`);
  });

  it.each([
    ["a page", picture("r", red, 3, "image/webp"), 2, "brief-p3-2.webp"],
    ["no page", picture("r", red, null, "image/gif"), 1, "brief-1.gif"],
    ["an unknown type", picture("r", red, null, "image/tiff"), 4, "brief-4.png"],
  ])("name a picture with %s", (_, image, n, name) => {
    expect(childImageFilename("brief.docx", image, n)).toBe(name);
  });

  it("fail when the pictures cannot be stored", async () => {
    await expect(
      buildAnalysisSources({
        resources: [resource("p", "Capitolato.pdf", PDF)],
        text: "",
        filename: "analisi",
        read,
        convert: convertTo([picture("image-1", red, 1)]),
        uploadImages: () => Promise.reject(new Error("Spazio esaurito")),
      }),
    ).rejects.toThrow("Spazio esaurito");
  });
});
