import { describe, expect, it } from "vitest";
import {
  bridgeMessage,
  documentOutline,
  injectDocBridge,
  readDocRationales,
  sectionMarkdown,
  splitMarkdownBlocks,
  wizardSteps,
} from "./docWizard";

const DOCUMENT = `# Faro

Intro.

[link]: https://example.test

## Mappa

Le tappe.

### Tappe

- faro
- grotta

## Prenotazioni

<div>raw</div>

#### Pagamento

Testo.

# Appendice
`;

describe("the analysis document as a tour", () => {
  it("cuts the document into blocks without definitions or raw HTML, each under its heading", () => {
    const blocks = splitMarkdownBlocks(DOCUMENT);
    expect(blocks.map((block) => block.kind)).toEqual([
      "heading",
      "paragraph",
      "heading",
      "paragraph",
      "heading",
      "list",
      "heading",
      "heading",
      "paragraph",
      "heading",
    ]);
    const list = blocks.find((block) => block.kind === "list")!;
    expect(list.text).toBe("faro\ngrotta");
    expect(blocks.find((block) => block.id === list.headingId)?.text).toBe("Tappe");
  });

  it("numbers the outline by nesting, keeping a lone first-level title out", () => {
    const outline = (text: string) =>
      documentOutline(splitMarkdownBlocks(text)).map((entry) => [entry.ref, entry.title]);
    // Two first-level headings: neither is the title.
    expect(outline(DOCUMENT)).toEqual([
      ["doc-1", "Faro"],
      ["doc-1.1", "Mappa"],
      ["doc-1.1.1", "Tappe"],
      ["doc-1.2", "Prenotazioni"],
      ["doc-1.2.1", "Pagamento"],
      ["doc-2", "Appendice"],
    ]);
    expect(outline("# Titolo\n\n## Uno\n\n### Uno bis\n\n## Due\n\n##### Troppo fondo\n")).toEqual([
      ["doc-1", "Uno"],
      ["doc-1.1", "Uno bis"],
      ["doc-2", "Due"],
    ]);
  });

  it("gives a section's Markdown up to the next heading of its level or higher", () => {
    const blocks = splitMarkdownBlocks(DOCUMENT);
    const mappa = blocks.find((block) => block.text === "Mappa")!;
    expect(sectionMarkdown(DOCUMENT, blocks, mappa.id)).toBe("## Mappa\n\nLe tappe.\n\n### Tappe\n\n- faro\n- grotta");
  });

  it.each<[string, string[], string[]]>([
    ["the sections the prototype carries, in outline order", ["doc-2", "doc-1.1"], ["doc-1.1", "doc-2"]],
    ["without refs, the first-level sections", [], ["doc-1", "doc-2"]],
    ["refs to no section count as none", ["doc-9"], ["doc-1", "doc-2"]],
  ])("steps through %s", (_, refs, steps) => {
    const outline = documentOutline(splitMarkdownBlocks(DOCUMENT));
    expect(wizardSteps(outline, refs).map((entry) => entry.ref)).toEqual(steps);
  });

  it("reads each ref's first rationale, whitespace collapsed", () => {
    const html = `<main data-doc="doc-1 doc-2" data-doc-why="  Una mappa
      perché si vede tutto "></main><nav data-doc="doc-2" data-doc-why="Altro"></nav><p data-doc="doc-3"></p>`;
    expect([...readDocRationales(html)]).toEqual([
      ["doc-1", "Una mappa perché si vede tutto"],
      ["doc-2", "Una mappa perché si vede tutto"],
    ]);
  });
});

describe("the bridge with the prototype's frame", () => {
  it("goes before the last closing body tag, or at the end", () => {
    const html = injectDocBridge("<body><p>a</p></BODY>");
    expect(html.indexOf("<script>")).toBeLessThan(html.indexOf("</BODY>"));
    expect(injectDocBridge("<p>a</p>").startsWith("<p>a</p><script>")).toBe(true);
  });

  it.each<[unknown, boolean]>([
    [{ source: "plinthwick-doc-bridge", type: "refs", refs: ["doc-1"] }, true],
    [{ source: "plinthwick-doc-bridge", type: "focused", ref: "doc-1", found: false }, true],
    [{ source: "plinthwick-doc-wizard", type: "refs", refs: [] }, false],
    [{ source: "plinthwick-doc-bridge", type: "refs", refs: [1] }, false],
    [{ source: "plinthwick-doc-bridge", type: "other" }, false],
    ["refs", false],
  ])("takes %j as a bridge message: %s", (data, taken) => {
    expect(bridgeMessage(data) !== null).toBe(taken);
  });
});
