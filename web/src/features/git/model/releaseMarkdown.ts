// The markdown of release notes, read into a small tree of the elements the
// notes may use: paragraphs, headings 2 to 4, lists, quotes, preformatted
// text, and inside them strong, emphasis, code and line breaks. Nothing is
// ever taken as HTML: markup such as <script> stays the text it is, and the
// elements outside the subset (other headings, links, images) keep only their
// text. The view renders the tree as React elements, so no text reaches the
// page as markup.

export type Inline =
  | { kind: "text"; text: string }
  | { kind: "code"; text: string }
  | { kind: "break" }
  | { kind: "strong"; children: Inline[] }
  | { kind: "em"; children: Inline[] }
  /** A link's or an image's text: shown without the link, and never read for task references. */
  | { kind: "unwrapped"; children: Inline[] };

export interface ListItem {
  inlines: Inline[];
  lists: ListBlock[];
}

export interface ListBlock {
  kind: "list";
  ordered: boolean;
  items: ListItem[];
}

export type Block =
  | { kind: "heading"; level: 2 | 3 | 4; inlines: Inline[] }
  | { kind: "paragraph"; inlines: Inline[] }
  | { kind: "pre"; text: string }
  | { kind: "quote"; blocks: Block[] }
  | ListBlock;

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const HEADING = /^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$/;
const QUOTE = /^ {0,3}> ?(.*)$/;
const LIST_ITEM = /^( *)([-*+]|\d{1,9}[.)])[ \t]+(.*)$/;
const RULE = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;

const isBlank = (line: string) => line.trim() === "";
const indentOf = (line: string) => line.length - line.trimStart().length;

/** Where a paragraph line stops: any line that starts another block. */
function startsBlock(line: string): boolean {
  return FENCE.test(line) || HEADING.test(line) || QUOTE.test(line) || LIST_ITEM.test(line) || RULE.test(line);
}

interface Cursor {
  lines: string[];
  at: number;
}

function readFence(cursor: Cursor): Block {
  const opening = (FENCE.exec(cursor.lines[cursor.at]) as RegExpExecArray)[1];
  const body: string[] = [];
  cursor.at += 1;
  while (cursor.at < cursor.lines.length) {
    const line = cursor.lines[cursor.at];
    cursor.at += 1;
    const closing = line.trim();
    if (closing.length >= opening.length && closing === opening[0].repeat(closing.length)) break;
    body.push(line);
  }
  return { kind: "pre", text: body.join("\n") };
}

function readQuote(cursor: Cursor): Block {
  const inner: string[] = [];
  while (cursor.at < cursor.lines.length) {
    const match = QUOTE.exec(cursor.lines[cursor.at]);
    if (!match) break;
    inner.push(match[1]);
    cursor.at += 1;
  }
  return { kind: "quote", blocks: parseBlocks(inner) };
}

/**
 * A list at the indent of its first item. An item holds its own text (with
 * the lines that continue it) and the lists nested deeper under it.
 */
function readList(cursor: Cursor): ListBlock {
  const first = LIST_ITEM.exec(cursor.lines[cursor.at]) as RegExpExecArray;
  const indent = first[1].length;
  const list: ListBlock = { kind: "list", ordered: /\d/.test(first[2]), items: [] };
  let text: string[] = [];
  const close = () => {
    const item = list.items.at(-1);
    if (item) item.inlines = parseInlines(text.join("\n"));
    text = [];
  };
  while (cursor.at < cursor.lines.length) {
    const line = cursor.lines[cursor.at];
    const match = LIST_ITEM.exec(line);
    if (match && match[1].length === indent) {
      close();
      list.items.push({ inlines: [], lists: [] });
      text.push(match[3]);
      cursor.at += 1;
    } else if (match && match[1].length > indent) {
      list.items[list.items.length - 1].lists.push(readList(cursor));
    } else if (!match && !isBlank(line) && indentOf(line) > indent && !FENCE.test(line)) {
      text.push(line.trim());
      cursor.at += 1;
    } else if (!match && !isBlank(line) && !startsBlock(line) && list.items.at(-1)?.lists.length === 0) {
      text.push(line.trim()); // a lazy continuation of the item's text
      cursor.at += 1;
    } else {
      break;
    }
  }
  close();
  return list;
}

function readParagraph(cursor: Cursor): Block {
  const lines: string[] = [];
  while (cursor.at < cursor.lines.length) {
    const line = cursor.lines[cursor.at];
    if (isBlank(line) || (lines.length > 0 && startsBlock(line))) break;
    lines.push(line.trim() === line ? line : line.trimStart());
    cursor.at += 1;
  }
  return { kind: "paragraph", inlines: parseInlines(lines.join("\n")) };
}

const isShownLevel = (level: number): level is 2 | 3 | 4 => level >= 2 && level <= 4;

/** The blocks of a markdown text. */
export function parseBlocks(lines: string[]): Block[] {
  const cursor: Cursor = { lines, at: 0 };
  const blocks: Block[] = [];
  while (cursor.at < lines.length) {
    const line = lines[cursor.at];
    const heading = HEADING.exec(line);
    if (isBlank(line) || RULE.test(line)) {
      cursor.at += 1;
    } else if (FENCE.test(line)) {
      blocks.push(readFence(cursor));
    } else if (heading) {
      cursor.at += 1;
      const level = heading[1].length;
      const inlines = parseInlines(heading[2] ?? "");
      blocks.push(isShownLevel(level) ? { kind: "heading", level, inlines } : { kind: "paragraph", inlines });
    } else if (QUOTE.test(line)) {
      blocks.push(readQuote(cursor));
    } else if (LIST_ITEM.test(line)) {
      blocks.push(readList(cursor));
    } else {
      blocks.push(readParagraph(cursor));
    }
  }
  return blocks;
}

export function parseMarkdown(text: string): Block[] {
  return parseBlocks(text.replace(/\r\n?/g, "\n").replace(/\t/g, "    ").split("\n"));
}

// Inlines --------------------------------------------------------------------------------

const ESCAPABLE = "\\`*_[]()#+-.!>~|{}";

function pushText(into: Inline[], text: string) {
  if (!text) return;
  const last = into.at(-1);
  if (last?.kind === "text") last.text += text;
  else into.push({ kind: "text", text });
}

/** The end of a code span opened by `ticks` backquotes at `from`, or -1. */
function codeSpanEnd(text: string, from: number, ticks: number): number {
  let at = from;
  while (at < text.length) {
    const next = text.indexOf("`", at);
    if (next < 0) return -1;
    let run = 0;
    while (text[next + run] === "`") run += 1;
    if (run === ticks) return next;
    at = next + run;
  }
  return -1;
}

/** The closing delimiter of emphasis opened at `from`, skipping code spans, or -1. */
function closingDelimiter(text: string, from: number, delimiter: string): number {
  let at = from;
  while (at < text.length) {
    if (text[at] === "\\") {
      at += 2;
      continue;
    }
    if (text[at] === "`") {
      let ticks = 0;
      while (text[at + ticks] === "`") ticks += 1;
      const end = codeSpanEnd(text, at + ticks, ticks);
      at = end < 0 ? at + ticks : end + ticks;
      continue;
    }
    if (text.startsWith(delimiter, at) && at > from && !/\s/.test(text[at - 1])) {
      if (delimiter.length === 2 || text[at + 1] !== delimiter) return at;
      at += 2;
      continue;
    }
    at += 1;
  }
  return -1;
}

/** The parenthesis that closes the one at `open` (a link target may hold balanced ones), or -1. */
function closingParenthesis(text: string, open: number): number {
  let depth = 0;
  for (let at = open; at < text.length; at += 1) {
    if (text[at] === "\\") at += 1;
    else if (text[at] === "(") depth += 1;
    else if (text[at] === ")" && --depth === 0) return at;
  }
  return -1;
}

/** A link or image at `from` ("[text](target)"): its text and where it ends, or null. */
function linkAt(text: string, from: number): { label: string; end: number } | null {
  let depth = 0;
  for (let at = from; at < text.length; at += 1) {
    if (text[at] === "\\") at += 1;
    else if (text[at] === "[") depth += 1;
    else if (text[at] === "]" && --depth === 0) {
      if (text[at + 1] !== "(") return null;
      const close = closingParenthesis(text, at + 1);
      return close < 0 ? null : { label: text.slice(from + 1, at), end: close + 1 };
    }
  }
  return null;
}

/** The inline elements of a block's text. */
export function parseInlines(text: string): Inline[] {
  const out: Inline[] = [];
  let at = 0;
  while (at < text.length) {
    const char = text[at];
    if (char === "\\" && ESCAPABLE.includes(text[at + 1] ?? "")) {
      pushText(out, text[at + 1]);
      at += 2;
    } else if (char === "\\" && text[at + 1] === "\n") {
      out.push({ kind: "break" });
      at += 2;
    } else if (char === "\n") {
      const hard = / {2,}$/.test(text.slice(0, at));
      const last = out.at(-1);
      if (hard && last?.kind === "text") last.text = last.text.replace(/ +$/, "");
      if (hard) out.push({ kind: "break" });
      else pushText(out, " ");
      at += 1;
    } else if (char === "`") {
      let ticks = 0;
      while (text[at + ticks] === "`") ticks += 1;
      const end = codeSpanEnd(text, at + ticks, ticks);
      if (end < 0) {
        pushText(out, "`".repeat(ticks));
        at += ticks;
      } else {
        const code = text.slice(at + ticks, end).replace(/\n/g, " ");
        out.push({ kind: "code", text: /^ .* $/.test(code) && code.trim() ? code.slice(1, -1) : code });
        at = end + ticks;
      }
    } else if ((char === "*" || char === "_") && !/\s/.test(text[at + (text[at + 1] === char ? 2 : 1)] ?? " ")) {
      const delimiter = text[at + 1] === char ? char + char : char;
      const wordInside = char === "_" && at > 0 && /\w/.test(text[at - 1]);
      const end = wordInside ? -1 : closingDelimiter(text, at + delimiter.length, delimiter);
      if (end < 0) {
        pushText(out, delimiter);
        at += delimiter.length;
      } else {
        const children = parseInlines(text.slice(at + delimiter.length, end));
        out.push(delimiter.length === 2 ? { kind: "strong", children } : { kind: "em", children });
        at = end + delimiter.length;
      }
    } else if (char === "[" || (char === "!" && text[at + 1] === "[")) {
      const start = char === "!" ? at + 1 : at;
      const link = linkAt(text, start);
      if (link) {
        out.push({ kind: "unwrapped", children: parseInlines(link.label) });
        at = link.end;
      } else {
        pushText(out, text.slice(at, start + 1));
        at = start + 1;
      }
    } else {
      pushText(out, char);
      at += 1;
    }
  }
  return out;
}

// Task references ------------------------------------------------------------------------

export const TASK_REFERENCE = /#(\d+)\b/g;
const HEAD_COMMIT_WORD = /(?<![0-9A-Za-z])[0-9a-f]{8}(?![0-9A-Za-z])/g;

/** The task numbers a text names as "#n" (safe whole numbers above zero), each once. */
export function referencedTaskNumbers(text: string): number[] {
  const numbers = new Set<number>();
  for (const match of text.matchAll(TASK_REFERENCE)) {
    const number = Number(match[1]);
    if (Number.isSafeInteger(number) && number > 0) numbers.add(number);
  }
  return [...numbers];
}

export type ReferencePart<T> = { kind: "text"; text: string } | { kind: "task"; task: T; label: string };

/** A text cut around the "#n" references of known tasks. */
export function taskReferenceParts<T>(text: string, taskOf: (number: number) => T | undefined): ReferencePart<T>[] {
  const parts: ReferencePart<T>[] = [];
  let last = 0;
  for (const match of text.matchAll(TASK_REFERENCE)) {
    const task = taskOf(Number(match[1]));
    if (task === undefined) continue;
    if (match.index > last) parts.push({ kind: "text", text: text.slice(last, match.index) });
    parts.push({ kind: "task", task, label: match[0] });
    last = match.index + match[0].length;
  }
  if (last < text.length) parts.push({ kind: "text", text: text.slice(last) });
  return parts;
}

/** A text cut after each word of 8 lower-case hexadecimal characters, with the tasks whose head commit it begins. */
export function headCommitParts<T>(text: string, tasksOf: (prefix: string) => T[]): (string | T[])[] {
  const parts: (string | T[])[] = [];
  let last = 0;
  for (const match of text.matchAll(HEAD_COMMIT_WORD)) {
    const tasks = tasksOf(match[0]);
    if (tasks.length === 0) continue;
    const end = match.index + match[0].length;
    parts.push(text.slice(last, end), tasks);
    last = end;
  }
  if (last < text.length) parts.push(text.slice(last));
  return parts;
}

/** Every text an item shows on its own line, outside code and unwrapped links. */
export function itemTexts(inlines: readonly Inline[]): string[] {
  return inlines.flatMap((inline) => {
    if (inline.kind === "text") return [inline.text];
    if (inline.kind === "strong" || inline.kind === "em") return itemTexts(inline.children);
    return [];
  });
}

const SECTION_KEYS: Record<string, string> = {
  added: "projects.releaseAdded",
  fixed: "projects.releaseFixed",
  changed: "projects.releaseChanged",
  "breaking changes": "projects.releaseBreaking",
};

/** The text key a changelog section heading is shown with, when it is one. */
export function sectionHeadingKey(block: Block): string | null {
  if (block.kind !== "heading" || block.level !== 3) return null;
  const [only, ...rest] = block.inlines;
  if (rest.length > 0 || only?.kind !== "text") return null;
  return SECTION_KEYS[only.text.trim().toLowerCase()] ?? null;
}
