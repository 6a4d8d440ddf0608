// How a chat message is spoken in a bubble: its text as plain pieces, cut into
// chunks of at most 120 graphemes, each typed and then shown for a while.
import MarkdownIt from "markdown-it";

export const CHUNK_GRAPHEMES = 120;
export const PIECE_MS = 140;
export const CHUNK_GAP_MS = 400;
const SINGLE_CHUNK_MS = 8000;

export type SpeechChunk = { text: string; start: number; end: number; typing: number };

const parser = new MarkdownIt({ html: true, linkify: false, breaks: true });
const segmenter = new Intl.Segmenter(undefined, { granularity: "grapheme" });
const graphemes = (text: string) => Array.from(segmenter.segment(text), (part) => part.segment);

/** The label a link shows in a bubble. */
export function linkLabel(href: string): string {
  try {
    const url = new URL(href, "http://in-app.invalid");
    if (url.host === "in-app.invalid" && /^\/projects\/[0-9a-f-]{36}/i.test(url.pathname))
      return url.searchParams.has("task") ? "Task" : "Progetto";
    if (/^https?:$/.test(url.protocol) && url.host !== "in-app.invalid") return url.host;
    const last = url.pathname.split("/").filter(Boolean).pop();
    return last ? decodeURIComponent(last) : "File";
  } catch {
    return "File";
  }
}

const LINK_WORD = /^(https?:\/\/|file:|\/|\.\/|\.\.\/|[a-zA-Z]:[\\/])\S+|^[\w.-]+(\/[\w.-]+)*\/[\w-]+\.\w+$/;

/** The text as it reads: markdown marks, raw HTML and link targets gone, links by their label. */
export function speechText(source: string): string {
  const out: string[] = [];
  const tokens = parser.parse(source, {});
  for (const token of tokens) {
    if (token.type === "paragraph_close" || token.type === "list_item_close" || token.type === "heading_close")
      out.push("\n");
    if (token.type === "code_block" || token.type === "fence") out.push(token.content);
    if (token.type !== "inline" || !token.children) continue;
    for (const child of token.children) {
      if (child.type === "text" || child.type === "code_inline") out.push(child.content);
      else if (child.type === "softbreak" || child.type === "hardbreak") out.push("\n");
      else if (child.type === "image") out.push(child.content);
    }
  }
  const text = out.join("").trim();
  return text
    .split(/(\s+)/)
    .map((word) => {
      if (!word.trim()) return word;
      const trailing = /[.,;!?]+$/.exec(word)?.[0] ?? "";
      const bare = trailing ? word.slice(0, -trailing.length) : word;
      return LINK_WORD.test(bare) ? linkLabel(bare) + trailing : word;
    })
    .join("");
}

/**
 * The links a message's speech shows, by the label the bubble shows: the
 * markdown links by their text and the plain words that look like a URL or a
 * path by their label.
 */
export function speechLinks(source: string): Map<string, string> {
  const links = new Map<string, string>();
  const keep = (label: string, href: string) => {
    const key = label.trim();
    if (key && !links.has(key)) links.set(key, href);
  };
  for (const token of parser.parse(source, {})) {
    if (token.type !== "inline" || !token.children) continue;
    let href: string | null = null;
    let label = "";
    for (const child of token.children) {
      if (child.type === "link_open") {
        const target = child.attrGet("href");
        href = typeof target === "string" ? target : null;
        label = "";
      } else if (child.type === "link_close") {
        if (href) keep(label, href);
        href = null;
      } else if (href !== null && (child.type === "text" || child.type === "code_inline")) label += child.content;
      else if (href === null && child.type === "text")
        for (const word of child.content.split(/\s+/)) {
          const bare = word.replace(/[.,;!?]+$/, "");
          if (bare && LINK_WORD.test(bare)) keep(linkLabel(bare), bare);
        }
    }
  }
  return links;
}

const UUID = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";
const PROJECT_PATH = new RegExp(`^/projects/${UUID}([?#].*)?$`, "i");

export type SpeechLinkTarget =
  { kind: "app"; path: string } | { kind: "web"; url: string } | { kind: "file"; path: string };

/** Where a bubble's link goes: in the application, to the browser, to a local file; null for plain text. */
export function speechLinkTarget(href: string, origin: string): SpeechLinkTarget | null {
  if (PROJECT_PATH.test(href)) return { kind: "app", path: href };
  if (/^https?:\/\//i.test(href)) {
    try {
      const url = new URL(href);
      if (url.origin === origin && PROJECT_PATH.test(`${url.pathname}${url.search}${url.hash}`))
        return { kind: "app", path: `${url.pathname}${url.search}${url.hash}` };
      return { kind: "web", url: url.href };
    } catch {
      return null;
    }
  }
  if (LINK_WORD.test(href))
    return { kind: "file", path: href.startsWith("file:") ? decodeURI(href.replace(/^file:(\/\/)?/, "")) : href };
  return null;
}

/** Words (with their trailing spaces) cut into chunks of at most 120 graphemes. */
export function chunkText(text: string): string[] {
  const words = text.match(/\S+\s*|\s+/g) ?? [];
  const chunks: string[] = [];
  let current: string[] = [];
  for (const word of words) {
    let letters = graphemes(word);
    while (letters.length > 0) {
      const room = CHUNK_GRAPHEMES - current.length;
      if (letters.length <= room) {
        current.push(...letters);
        letters = [];
      } else if (current.length > 0 && letters.length <= CHUNK_GRAPHEMES) {
        chunks.push(current.join(""));
        current = [];
      } else {
        current.push(...letters.slice(0, room));
        letters = letters.slice(room);
        chunks.push(current.join(""));
        current = [];
      }
    }
  }
  if (current.length > 0) chunks.push(current.join(""));
  return chunks.map((chunk) => chunk.trim()).filter(Boolean);
}

/** The chunks of a message with their times, in ms from the message's arrival. */
export function speechChunks(source: string): SpeechChunk[] {
  const texts = chunkText(speechText(source));
  const chunks: SpeechChunk[] = [];
  let start = 0;
  for (const text of texts) {
    const pieces = text.split(/\s+/).filter(Boolean).length;
    const typing = PIECE_MS * Math.max(0, pieces - 1);
    const display = texts.length === 1 ? SINGLE_CHUNK_MS : Math.min(6500, Math.max(2500, 35 * graphemes(text).length));
    chunks.push({ text, start, end: start + typing + display, typing });
    start = start + typing + display + CHUNK_GAP_MS;
  }
  return chunks;
}

/** How long an answer stays on screen before the next agent may answer. */
export function displayTime(source: string): number {
  const chunks = speechChunks(source);
  if (chunks.length === 0) return 0;
  if (chunks.length > 1) return chunks[chunks.length - 1].end + CHUNK_GAP_MS;
  const clamped = Math.min(6500, Math.max(2500, 35 * source.length));
  return Math.max(clamped, chunks[0].typing + 500);
}
