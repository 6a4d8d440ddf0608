import { describe, expect, it } from "vitest";
import {
  documentBody,
  documentStructureIds,
  parseProjectDocument,
  serializeProjectDocument,
  type DocumentHeader,
} from "./documentFormat";
import { canonicalJson, sha256Hex } from "./documentHash";
import { documentRelativePath } from "./documentLayout";
import { buildSourceManifest } from "./sourceManifest";

const header: DocumentHeader = {
  format: "project-document-v1",
  kind: "analysis",
  documentId: "5f0b8f5e-7c1a-4b7e-9d1e-0a2b3c4d5e6f",
  baseRevision: 2,
  manifestHash: "a".repeat(64),
};

const analysis = {
  id: "5f0b8f5e-7c1a-4b7e-9d1e-0a2b3c4d5e6f",
  revision: 3,
  status: "ready_for_planning",
  requirements: [
    {
      id: "REQ-1",
      sectionId: "section_s1",
      text: "Il sito mostra il menu\ncon i prezzi",
      acceptanceCriteria: [{ id: "AC-1", text: "Il menu elenca **ogni** piatto" }],
    },
  ],
  decisions: [
    {
      id: "D1",
      title: "Lingua del sito",
      question: "In quali lingue?",
      suggested_options: ["Italiano", "Italiano e inglese"],
      blocking: true,
    },
  ],
  assumptions: ["Nessun pagamento online", { text: "Ospitato in Europa", source: "email" }],
  notes: "un campo che resta nella struttura",
};

describe("project-document-v1", () => {
  it.each([
    ["an analysis with chapters, options and criteria", analysis],
    ["texts holding Markdown, HTML and comment-like text", { title: "# Titolo\n\n```js\nx()\n```\n\n<div>ok</div>" }],
    ["a text with a closed comment and a pipe table", { text: "<!-- nota -->\n\n| a | b |\n|---|---|\n| 1 | 2 |" }],
    ["empty and blank-edged texts", { title: "", description: "\n  rientro\n", goal: "fine\n" }],
    ["keys that need pointer escapes", { "a/b~c": { text: "chiave con / e ~" }, "<x>": { title: "-->" } }],
  ])("gives back an equal document from %s", (_name, document) => {
    const markdown = serializeProjectDocument(header, document);
    expect(parseProjectDocument(markdown)).toEqual({ header, document });
    expect(parseProjectDocument(markdown.replace(/\n/g, "\r\n"))).toEqual({ header, document });
    expect(parseProjectDocument(markdown.replace(/\n/g, "\r"))).toEqual({ header, document });
  });

  it("writes narrative texts as blocks and everything else in the structure, under readable headings", () => {
    const markdown = serializeProjectDocument(header, analysis);
    const frontmatter = JSON.parse(markdown.split("\n---\n")[0].slice(4));
    expect(frontmatter.structure.requirements[0]).toEqual({
      id: "REQ-1",
      sectionId: "section_s1",
      text: { $markdown: "/requirements/0/text" },
      acceptanceCriteria: [{ id: "AC-1", text: { $markdown: "/requirements/0/acceptanceCriteria/0/text" } }],
    });
    expect(frontmatter.structure.assumptions[1]).toEqual({
      text: { $markdown: "/assumptions/1/text" },
      source: "email",
    });
    expect(frontmatter.structure.notes).toBe("un campo che resta nella struttura");
    const headings = markdown.split("\n").filter((line) => line.startsWith("#"));
    expect(headings).toEqual([
      "## Requisiti funzionali",
      "### [REQ-1] Il sito mostra il menu",
      "#### Criterio 1",
      "## Decisioni",
      "### Lingua del sito",
      "#### Domanda",
      "##### Opzione 1",
      "##### Opzione 2",
      "## Ipotesi · 1",
      "### Ospitato in Europa",
    ]);
    expect(markdown).toContain('<!-- document:text {"path":"/decisions/0/title"} -->\n\nLingua del sito\n\n');
    expect(documentStructureIds(markdown)).toEqual({ requirements: ["REQ-1"], nonFunctionalRequirements: [] });
    expect(documentBody(markdown).startsWith("\n## Requisiti funzionali")).toBe(true);
  });

  it.each([
    ["a block delimiter", "prima\n\n<!-- /document:text -->\n\ndopo"],
    ["an opening delimiter", '<!-- document:text {"path":"/x"} -->'],
    ["an open code fence", "```\ncodice senza chiusura"],
    ["an unclosed HTML comment", "<!-- nota senza fine"],
  ])("refuses to write a text holding %s", (_name, text) => {
    expect(() => serializeProjectDocument(header, { title: text })).toThrow("contiene un delimitatore di blocco");
  });

  const valid = serializeProjectDocument(header, { title: "Uno", goal: "Due" });
  const titleBlock = '<!-- document:text {"path":"/title"} -->\n\nUno\n\n<!-- /document:text -->';

  it.each([
    ["no frontmatter", "# Titolo", "Il documento richiede il frontmatter JSON del formato project-document-v1."],
    ["an unterminated frontmatter", "---\n{}\n", "Frontmatter del documento non terminato."],
    ["another format", valid.replace("project-document-v1", "project-document-v2"), "(format)"],
    ["an extra header field", valid.replace('"baseRevision"', '"extra": 1,\n  "baseRevision"'), "(document)"],
    ["a short manifest hash", valid.replace("a".repeat(64), "abc"), "(manifestHash)"],
    ["another kind", valid.replace('"kind": "analysis"', '"kind": "memo"'), "(kind)"],
    [
      "a block text without its separator lines",
      valid.replace("\n\nUno\n\n", "Uno"),
      "Riferimento Markdown non valido: /title.",
    ],
    [
      "a block text with a separator on one side only",
      valid.replace("\n\nUno\n\n<!--", "\n\nUno<!--"),
      "Blocco Markdown non terminato: /title.",
    ],
    ["a reference used twice", valid.replace('"$markdown": "/goal"', '"$markdown": "/title"'), "non valido: /title."],
    ["a reference to no block", valid.replace('"$markdown": "/goal"', '"$markdown": "/nessuno"'), "/nessuno."],
    ["a reference with another field", valid.replace('"$markdown": "/goal"', '"$markdown": "/goal", "x": 1'), "/goal."],
    [
      "an unlinked block",
      `${valid}\n<!-- document:text {"path":"/extra"} -->\n\nx\n\n<!-- /document:text -->\n`,
      "non collegati",
    ],
    ["a repeated block", `${valid}\n${titleBlock}\n`, "Blocco Markdown duplicato: /title."],
    [
      "a closing without opening",
      `${valid}\n<!-- /document:text -->\n`,
      "Chiusura di un blocco Markdown senza apertura.",
    ],
    [
      "an unterminated block",
      valid.replace(/<!-- \/document:text -->\n$/, ""),
      "Blocco Markdown non terminato: /goal.",
    ],
    ["an opening without a path", valid.replace('{"path":"/goal"}', '{"path":"goal"}'), "Apertura di un blocco"],
  ])("refuses %s", (_name, markdown, message) => {
    expect(() => parseProjectDocument(markdown)).toThrow(message);
  });
});

describe("hashes and the source manifest", () => {
  it("hashes texts and bytes as 64 lowercase hex digits", async () => {
    expect(await sha256Hex("")).toBe("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    expect(await sha256Hex("è")).toBe(await sha256Hex(new Uint8Array([0xc3, 0xa8])));
  });

  it("takes canonical JSON with sorted keys at every level, no spaces and no undefined fields", () => {
    expect(canonicalJson({ b: 1, a: { d: [{ z: 1, y: undefined, x: 2 }], c: null } })).toBe(
      '{"a":{"c":null,"d":[{"x":2,"z":1}]},"b":1}',
    );
  });

  it("lists sources and images once each, with safe file names, and hashes the manifest canonically", async () => {
    const original = new TextEncoder().encode("%PDF");
    const built = await buildSourceManifest(
      "p1",
      "analysis",
      [
        { id: "s1", filename: "note.md", text: "Testo" },
        { id: "source_r1", filename: "../../menù.pdf", text: "Menu", resourceId: "r1", original },
      ],
      [
        { resourceId: "r2", filename: "foto.png", bytes: new Uint8Array([1]) },
        { resourceId: "r1", filename: "menù.pdf", bytes: original },
      ],
    );
    const dir = ".plinthwick/documents/analysis/resources";
    expect(built.files.map((file) => file.path)).toEqual([
      `${dir}/s1/content.md`,
      `${dir}/source_r1/content.md`,
      `${dir}/source_r1/original-.._.._menu_.pdf`,
      `${dir}/r2/original-foto.png`,
    ]);
    expect(built.manifest.sources[1]).toMatchObject({
      originalPath: `${dir}/source_r1/original-.._.._menu_.pdf`,
      resourceId: "r1",
      sectionId: "section_source_r1",
    });
    expect(built.manifest.images.map((image) => image.resourceId)).toEqual(["r1", "r2"]);
    expect(built.hash).toBe(await sha256Hex(canonicalJson(built.manifest)));
    expect(built.files[0]).toMatchObject({ data: btoa("Testo"), hash: await sha256Hex("Testo") });
    for (const file of built.files) expect(documentRelativePath("analysis", file.path)).toMatch(/^resources\//);
  });

  it.each(["../plan/plan.md", ".plinthwick/documents/analysis/../plan/plan.md", "/etc/passwd", "resources/x"])(
    "refuses the document path %s",
    (path) => expect(() => documentRelativePath("analysis", path)).toThrow("Percorso documentale non consentito."),
  );
});
