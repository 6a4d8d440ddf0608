// The "project-document-v1" file: a JSON frontmatter between two lines of
// three hyphens (the header and the document's structure), then one
// delimited Markdown block per narrative text. The structure keeps every
// other field and points at each block with {"$markdown": "<JSON pointer>"}.
import { fromMarkdown } from "mdast-util-from-markdown";
import { z } from "zod";
import { translate } from "@/platform/i18n/translator";
import { sameCanonical } from "./documentHash";
import { DOCUMENT_KINDS } from "./documentLayout";

export const PROJECT_DOCUMENT_FORMAT = "project-document-v1";

const HEX_HASH = /^[0-9a-f]{64}$/;

export const documentHeaderSchema = z.strictObject({
  format: z.literal(PROJECT_DOCUMENT_FORMAT),
  kind: z.enum(DOCUMENT_KINDS),
  documentId: z.uuid(),
  baseRevision: z.number().int().min(0),
  manifestHash: z.string().regex(HEX_HASH),
  analysis: z
    .strictObject({ id: z.uuid(), revision: z.number().int().min(1), hash: z.string().regex(HEX_HASH) })
    .optional(),
});
export type DocumentHeader = z.infer<typeof documentHeaderSchema>;

const frontmatterSchema = documentHeaderSchema.extend({ structure: z.unknown() });

export type DocumentJson = Record<string, unknown>;
export interface ParsedDocument {
  header: DocumentHeader;
  document: DocumentJson;
}

/** A refused document; `code` names the rule it broke. */
export class DocumentFormatError extends Error {
  constructor(
    readonly code: string,
    params: Record<string, string> = {},
  ) {
    super(translate(`projectDocuments.${code}`, params));
    this.name = "DocumentFormatError";
  }
}

const NARRATIVE_FIELDS = new Set([
  "text",
  "title",
  "description",
  "question",
  "rationale",
  "response",
  "goal",
  "objective",
  "acceptanceCriteria",
  "inputs",
  "deliverables",
  "assumptions",
  "suggested_options",
]);

const OPENING = "<!-- document:text ";
const COMMENT_END = " -->";
const CLOSING = "<!-- /document:text -->";
const HYPHENS = "---";

// Pointers ----------------------------------------------------------------------

const escapePart = (part: string) => part.replace(/~/g, "~0").replace(/\//g, "~1");
export const pointerOf = (parts: readonly string[]) => `/${parts.map(escapePart).join("/")}`;

// Headings (for reading only; parsing ignores them) -----------------------------

const CHAPTERS: Record<string, string> = {
  decisions: "Decisioni",
  requirements: "Requisiti funzionali",
  nonFunctionalRequirements: "Requisiti non funzionali",
  domainRules: "Regole di dominio",
  mainFlows: "Flussi principali",
  assumptions: "Assunzioni",
  outOfScope: "Fuori ambito",
  risks: "Rischi",
};
const LABELS: Record<string, string> = {
  requirements: "Requisito",
  acceptanceCriteria: "Criterio",
  decisions: "Decisione",
  functionalDocuments: "Analisi funzionale",
  architectureDocuments: "Architettura",
  architecturePassages: "Passaggio architetturale",
  phases: "Fase",
  tasks: "Attività",
  objective: "Obiettivo",
  title: "Titolo",
  description: "Descrizione",
  text: "Testo",
  goal: "Obiettivo",
  inputs: "Input",
  deliverables: "Risultato",
  assumptions: "Ipotesi",
  question: "Domanda",
  suggested_options: "Opzione",
  rationale: "Motivazione",
  response: "Risposta",
  sections: "Fonte",
  review: "Revisione",
  evidence: "Evidenza",
  nonFunctionalRequirements: "Requisito non funzionale",
  domainRules: "Regola di dominio",
  mainFlows: "Flusso",
  outOfScope: "Fuori ambito",
  risks: "Rischio",
};
const IDENTIFIED_CHAPTERS = new Set(["requirements", "nonFunctionalRequirements"]);

const isIndex = (part: string | undefined) => part !== undefined && /^\d+$/.test(part);
const labelOf = (part: string) => (isIndex(part) ? String(Number(part) + 1) : (LABELS[part] ?? part));

function labelPath(parts: readonly string[], inChapter: boolean): string {
  if (inChapter && parts.length === 2 && isIndex(parts[1])) return `${labelOf(parts[0])} ${labelOf(parts[1])}`;
  return parts.map(labelOf).join(" · ");
}

type Block = { parts: string[]; text: string };

function itemAt(document: DocumentJson, parts: readonly string[]): Record<string, unknown> | null {
  const list = document[parts[0]];
  const item = Array.isArray(list) ? list[Number(parts[1])] : null;
  return item && typeof item === "object" ? (item as Record<string, unknown>) : null;
}

function chapterHeading(document: DocumentJson, block: Block): string {
  const [chapter, index, field, next] = block.parts;
  const ownText = chapter === "decisions" ? field === "title" : field === "text";
  if (block.parts.length === 3 && ownText) {
    const id = itemAt(document, [chapter, index])?.id;
    const prefix = IDENTIFIED_CHAPTERS.has(chapter) && typeof id === "string" ? `[${id}] ` : "";
    return `### ${prefix}${block.text.split("\n")[0].trim()}`;
  }
  if (field === "suggested_options" && block.parts.length === 4 && isIndex(next)) {
    return `##### Opzione ${Number(next) + 1}`;
  }
  const criterionText = block.parts.length === 4 || (block.parts.length === 5 && block.parts[4] === "text");
  if (field === "acceptanceCriteria" && isIndex(next) && criterionText) return `#### Criterio ${Number(next) + 1}`;
  return `#### ${labelPath(block.parts.slice(2), true)}`;
}

function headingOf(document: DocumentJson, block: Block, previous: Block | undefined): string {
  const [chapter, index] = block.parts;
  if (!(chapter in CHAPTERS) || !isIndex(index) || block.parts.length < 3) {
    return `## ${labelPath(block.parts, false)}`;
  }
  const heading = chapterHeading(document, block);
  return previous?.parts[0] === chapter ? heading : `## ${CHAPTERS[chapter]}\n\n${heading}`;
}

// Serialising ---------------------------------------------------------------------

function structureOf(value: unknown, parts: string[], blocks: Block[]): unknown {
  if (Array.isArray(value)) return value.map((item, index) => structureOf(item, [...parts, String(index)], blocks));
  if (value === null || typeof value !== "object") return value;
  return Object.fromEntries(
    Object.entries(value as Record<string, unknown>).map(([key, item]) => [
      key,
      NARRATIVE_FIELDS.has(key)
        ? narrativeOf(item, [...parts, key], blocks)
        : structureOf(item, [...parts, key], blocks),
    ]),
  );
}

function narrativeOf(value: unknown, parts: string[], blocks: Block[]): unknown {
  if (typeof value === "string") {
    blocks.push({ parts, text: value });
    return { $markdown: pointerOf(parts) };
  }
  if (Array.isArray(value)) return value.map((item, index) => narrativeOf(item, [...parts, String(index)], blocks));
  return structureOf(value, parts, blocks);
}

const openingComment = (pointer: string) =>
  `${OPENING}${JSON.stringify({ path: pointer }).replace(/</g, "\\u003c").replace(/>/g, "\\u003e")}${COMMENT_END}`;

function writeDocument(header: DocumentHeader, document: DocumentJson): string {
  const blocks: Block[] = [];
  const structure = structureOf(document, [], blocks);
  const frontmatter = JSON.stringify({ ...header, structure }, null, 2);
  const body = blocks
    .map(
      (block, index) =>
        `${headingOf(document, block, blocks[index - 1])}\n\n${openingComment(pointerOf(block.parts))}\n\n` +
        `${block.text}\n\n${CLOSING}\n`,
    )
    .join("\n");
  return `${HYPHENS}\n${frontmatter}\n${HYPHENS}\n\n${body}`;
}

function readBackOrNull(markdown: string): ParsedDocument | null {
  try {
    return parseProjectDocument(markdown);
  } catch {
    return null;
  }
}

/**
 * The document as a "project-document-v1" file. The written file is parsed
 * back: a text that would change on reading (one holding a block delimiter,
 * an open code fence or an unclosed HTML comment) is refused, so nothing is
 * ever written that reads back as something else.
 */
export function serializeProjectDocument(header: DocumentHeader, document: DocumentJson): string {
  const markdown = writeDocument(documentHeaderSchema.parse(header), document);
  const parsed = readBackOrNull(markdown);
  if (!parsed || !sameCanonical(parsed.document, document) || !sameCanonical(parsed.header, header)) {
    throw new DocumentFormatError("unsafeText");
  }
  return markdown;
}

// Parsing -----------------------------------------------------------------------

const normaliseLineEnds = (text: string) => text.replace(/\r\n?/g, "\n");

function splitFrontmatter(markdown: string): { json: string; body: string } | null {
  const text = normaliseLineEnds(markdown);
  if (!text.startsWith(`${HYPHENS}\n`)) return null;
  const closing = text.indexOf(`\n${HYPHENS}\n`, HYPHENS.length);
  const atEnd = text.endsWith(`\n${HYPHENS}`) ? text.length - HYPHENS.length - 1 : -1;
  const end = closing >= 0 ? closing : atEnd;
  if (end < 0) throw new DocumentFormatError("frontmatterUnterminated");
  return { json: text.slice(HYPHENS.length + 1, end), body: text.slice(end + HYPHENS.length + 2) };
}

const openingPathSchema = z.strictObject({ path: z.string().startsWith("/") });

function openingPath(value: string): string | null {
  if (!value.startsWith(OPENING) || !value.endsWith(COMMENT_END)) return null;
  let json: unknown;
  try {
    json = JSON.parse(value.slice(OPENING.length, -COMMENT_END.length));
  } catch {
    return null;
  }
  if (json === null || typeof json !== "object" || Array.isArray(json)) return null;
  const parsed = openingPathSchema.safeParse(json);
  if (!parsed.success) throw new DocumentFormatError("blockOpeningInvalid");
  return parsed.data.path;
}

function blockText(between: string, path: string): string {
  if (between.length >= 4 && between.startsWith("\n\n") && between.endsWith("\n\n")) return between.slice(2, -2);
  if (between.length >= 2 && between.startsWith("\n") && between.endsWith("\n")) return between.slice(1, -1);
  throw new DocumentFormatError("blockDelimiters", { path });
}

/** The delimited blocks of a body, by pointer. */
function readBlocks(body: string): Map<string, string> {
  const blocks = new Map<string, string>();
  let open: { path: string; start: number } | null = null;
  for (const node of fromMarkdown(body).children) {
    if (node.type !== "html") continue;
    const start = node.position?.start.offset ?? 0;
    const end = node.position?.end.offset ?? 0;
    if (node.value === CLOSING) {
      if (!open) throw new DocumentFormatError("blockClosedUnopened");
      blocks.set(open.path, blockText(body.slice(open.start, start), open.path));
      open = null;
      continue;
    }
    const path = openingPath(node.value);
    if (path === null) continue;
    if (open) throw new DocumentFormatError("blockUnterminated", { path: open.path });
    if (blocks.has(path)) throw new DocumentFormatError("blockDuplicate", { path });
    open = { path, start: end };
  }
  if (open) throw new DocumentFormatError("blockUnterminated", { path: open.path });
  return blocks;
}

function rebuild(value: unknown, blocks: Map<string, string>, used: Set<string>): unknown {
  if (Array.isArray(value)) return value.map((item) => rebuild(item, blocks, used));
  if (value === null || typeof value !== "object") return value;
  const object = value as Record<string, unknown>;
  if ("$markdown" in object) {
    const path = object.$markdown;
    const shown = typeof path === "string" ? path : JSON.stringify(path);
    if (Object.keys(object).length !== 1 || typeof path !== "string" || !blocks.has(path) || used.has(path)) {
      throw new DocumentFormatError("referenceInvalid", { path: shown });
    }
    used.add(path);
    return blocks.get(path);
  }
  return Object.fromEntries(Object.entries(object).map(([key, item]) => [key, rebuild(item, blocks, used)]));
}

function issuePaths(error: z.ZodError): string {
  const paths = error.issues.map((issue) => (issue.path.length ? issue.path.join(".") : "document"));
  return [...new Set(paths)].join(", ");
}

/** Reads a "project-document-v1" file strictly; every fault is a DocumentFormatError. */
export function parseProjectDocument(markdown: string): ParsedDocument {
  const parts = splitFrontmatter(markdown);
  if (!parts) throw new DocumentFormatError("frontmatterMissing");
  let json: unknown;
  try {
    json = JSON.parse(parts.json);
  } catch {
    throw new DocumentFormatError("frontmatterInvalid");
  }
  const frontmatter = frontmatterSchema.safeParse(json);
  if (!frontmatter.success) throw new DocumentFormatError("headerInvalid", { fields: issuePaths(frontmatter.error) });
  const { structure, ...header } = frontmatter.data;
  if (structure === null || typeof structure !== "object" || Array.isArray(structure)) {
    throw new DocumentFormatError("headerInvalid", { fields: "structure" });
  }
  const blocks = readBlocks(parts.body);
  const used = new Set<string>();
  const document = rebuild(structure, blocks, used) as DocumentJson;
  if (used.size !== blocks.size) throw new DocumentFormatError("blocksUnlinked");
  return { header, document };
}

/** The text after the frontmatter. */
export function documentBody(markdown: string): string {
  let parts: { body: string } | null;
  try {
    parts = splitFrontmatter(markdown);
  } catch {
    parts = null;
  }
  if (!parts) throw new DocumentFormatError("markdownInvalid");
  return parts.body;
}

/** The ids of the requirements and the non-functional requirements the structure lists, in order. */
export function documentStructureIds(markdown: string): {
  requirements: string[];
  nonFunctionalRequirements: string[];
} {
  const ids = { requirements: [] as string[], nonFunctionalRequirements: [] as string[] };
  try {
    const parts = splitFrontmatter(markdown);
    const structure = parts ? (JSON.parse(parts.json) as { structure?: Record<string, unknown> }).structure : null;
    for (const key of ["requirements", "nonFunctionalRequirements"] as const) {
      const list = structure?.[key];
      if (!Array.isArray(list)) continue;
      for (const item of list) if (typeof item?.id === "string") ids[key].push(item.id);
    }
  } catch {
    // Text without a readable frontmatter lists no ids.
  }
  return ids;
}
