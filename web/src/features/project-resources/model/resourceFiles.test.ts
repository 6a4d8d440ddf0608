import { describe, expect, it } from "vitest";
import {
  contentTypeOf,
  groupResources,
  RESOURCE_MAX_BYTES,
  resourceRefsIn,
  resourcesUsedInAnalysis,
  sanitizeResourceFilename,
  signBatches,
  validateResourceFile,
  type ProjectResource,
} from "./resourceFiles";

describe("resource files", () => {
  it.each([
    ["a file of exactly 10 MiB", { name: "piano.pdf", size: RESOURCE_MAX_BYTES }, null],
    ["one byte more", { name: "piano.pdf", size: RESOURCE_MAX_BYTES + 1 }, "piano.pdf: il file supera 10.0 MB."],
    ["an empty file", { name: "piano.pdf", size: 0 }, "Il file è vuoto."],
    [
      "a name without a dot",
      { name: "LEGGIMI", size: 10 },
      "LEGGIMI: formato non supportato. Usa PDF, Word, testo, CSV o immagini.",
    ],
    [
      "a type the list does not hold",
      { name: "foglio.xlsx", size: 10 },
      "foglio.xlsx: formato non supportato. Usa PDF, Word, testo, CSV o immagini.",
    ],
  ])("checks %s", (_label, file, expected) => {
    expect(validateResourceFile(file)).toBe(expected);
  });

  it.each([
    ["Relazione finale.PDF", "Relazione_finale.pdf", "application/pdf"],
    ["café.png", "cafe_.png", "image/png"],
    ["../../etc/passwd", "file.etcpasswd", null],
    ["...", "file", null],
    [".bashrc", "bashrc", null],
    ["note.MarkDown", "note.markdown", "text/markdown"],
    ["Vecchio capitolato.DOC", "Vecchio_capitolato.doc", "application/msword"],
  ])("stores %s as %s", (name, stored, type) => {
    expect(sanitizeResourceFilename(name)).toBe(stored);
    expect(contentTypeOf(sanitizeResourceFilename(name))).toBe(type);
  });

  it("keeps a stored name within 200 characters before the extension", () => {
    expect(sanitizeResourceFilename("a".repeat(300) + ".txt")).toBe("a".repeat(200) + ".txt");
  });

  it("finds each cited resource once, in order", () => {
    const first = "0b4f5a1e-3c2d-4e5f-8a9b-0c1d2e3f4a5b";
    const second = "9f8e7d6c-5b4a-4321-8fed-cba987654321";
    const text = `![a](plinthwick-resource:${second}) e plinthwick-resource:${first} e ancora plinthwick-resource:${second}; plinthwick-resource:XYZ`;
    expect(resourceRefsIn(text)).toEqual([second, first]);
  });

  it("signs 250 files in three requests", () => {
    const batches = signBatches(Array.from({ length: 250 }, (_, index) => `p/${index}`));
    expect(batches.map((batch) => batch.length)).toEqual([100, 100, 50]);
  });

  it("groups extracted images under their document and shows an orphan at the top", () => {
    const row = (id: string, created: string, parent: string | null = null) =>
      ({ id, created_at: created, parent_resource_id: parent }) as ProjectResource;
    const groups = groupResources([
      row("img1", "2026-01-01T10:02:00Z", "doc"),
      row("doc", "2026-01-01T10:00:00Z"),
      row("orphan", "2026-01-01T10:03:00Z", "gone"),
    ]);
    expect(groups.map(({ resource, children }) => [resource.id, children.map((child) => child.id)])).toEqual([
      ["doc", ["img1"]],
      ["orphan", []],
    ]);
  });

  it("marks what the analysis uses: cited resources, sources by name and the documents of cited images", () => {
    const id = (n: number) => `00000000-0000-4000-8000-00000000000${n}`;
    const row = (n: number, filename: string, parent: number | null = null) =>
      ({ id: id(n), filename, parent_resource_id: parent === null ? null : id(parent) }) as ProjectResource;
    const resources = [
      row(1, "brief.md"),
      row(2, "capitolato.pdf"),
      row(3, "capitolato-p2-1.png", 2),
      row(4, "foto.png"),
      row(5, "altro.txt"),
    ];
    const document = {
      sources: [{ id: "s1", filename: "brief.md", text: "..." }],
      requirements: [
        { id: "r1", text: `Vedi ![x](plinthwick-resource:${id(3)}) e ![y](plinthwick-resource:${id(4)})` },
      ],
    };
    expect([...resourcesUsedInAnalysis(resources, document)].sort()).toEqual([id(1), id(2), id(3), id(4)]);
    expect(resourcesUsedInAnalysis(resources, null).size).toBe(0);
  });
});
