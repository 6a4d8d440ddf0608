// The guided tour of a prototype over the project's analysis document: the
// document's blocks and outline, the rationales the agent wrote into the
// prototype, the steps of the tour and the messages with the frame.
import { fromMarkdown } from "mdast-util-from-markdown";

export type BlockKind = "heading" | "paragraph" | "list" | "table" | "quote" | "code" | "rule" | "other";
export type DocBlock = {
  id: string;
  kind: BlockKind;
  depth: number | null;
  start: number;
  end: number;
  text: string;
  headingId: string | null;
};
export type OutlineEntry = { ref: string; title: string; blockId: string; depth: number };

const KINDS: Record<string, BlockKind> = {
  heading: "heading",
  paragraph: "paragraph",
  list: "list",
  table: "table",
  blockquote: "quote",
  code: "code",
  thematicBreak: "rule",
};

type Node = {
  type: string;
  value?: string;
  depth?: number;
  children?: Node[];
  position?: { start: { offset?: number }; end: { offset?: number } };
};

const plainText = (node: Node): string =>
  node.value ?? (node.children ?? []).map(plainText).join(node.type === "list" || node.type === "table" ? "\n" : "");

/** The document's top-level blocks; link definitions and raw HTML are left out. */
export function splitMarkdownBlocks(markdown: string): DocBlock[] {
  const blocks: DocBlock[] = [];
  let heading: string | null = null;
  (fromMarkdown(markdown).children as Node[]).forEach((node, index) => {
    const start = node.position?.start.offset;
    const end = node.position?.end.offset;
    if (node.type === "definition" || node.type === "html" || start === undefined || end === undefined) return;
    const id = `b${index}`;
    const kind = KINDS[node.type] ?? "other";
    if (kind === "heading") heading = id;
    blocks.push({ id, kind, depth: node.depth ?? null, start, end, text: plainText(node), headingId: heading });
  });
  return blocks;
}

/** The document's title: its first heading, when that is the only one of depth 1. */
export function documentTitle(blocks: readonly DocBlock[]): DocBlock | null {
  const first = blocks.find((block) => block.kind === "heading");
  const tops = blocks.filter((block) => block.kind === "heading" && block.depth === 1);
  return first && first.depth === 1 && tops.length === 1 ? first : null;
}

/** Headings down to depth 4, the title apart, numbered by their nesting: "1", "1.1", "1.2", "2". */
export function documentOutline(blocks: readonly DocBlock[]): OutlineEntry[] {
  const title = documentTitle(blocks);
  const stack: Array<{ depth: number; count: number }> = [];
  const entries: OutlineEntry[] = [];
  for (const block of blocks) {
    if (block.kind !== "heading" || block === title || (block.depth ?? 7) > 4) continue;
    const depth = block.depth ?? 1;
    while (stack.length && stack[stack.length - 1].depth > depth) stack.pop();
    const top = stack[stack.length - 1];
    if (top && top.depth === depth) top.count += 1;
    else stack.push({ depth, count: 1 });
    entries.push({
      ref: `doc-${stack.map((level) => level.count).join(".")}`,
      title: block.text,
      blockId: block.id,
      depth: stack.length,
    });
  }
  return entries;
}

/** The Markdown of a section: from its heading to the next heading of the same or a higher level. */
export function sectionMarkdown(markdown: string, blocks: readonly DocBlock[], blockId: string): string {
  const at = blocks.findIndex((block) => block.id === blockId);
  if (at < 0) return "";
  const depth = blocks[at].depth ?? 1;
  const next = blocks.slice(at + 1).find((block) => block.kind === "heading" && (block.depth ?? 1) <= depth);
  return markdown.slice(blocks[at].start, next ? next.start : markdown.length).trim();
}

/** For each documentation ref, the first rationale an element carrying it gives. */
export function readDocRationales(html: string): Map<string, string> {
  const found = new Map<string, string>();
  const page = new DOMParser().parseFromString(html, "text/html");
  for (const element of page.querySelectorAll("[data-doc][data-doc-why]")) {
    const why = (element.getAttribute("data-doc-why") ?? "").replace(/\s+/g, " ").trim();
    if (!why) continue;
    for (const ref of (element.getAttribute("data-doc") ?? "").split(/\s+/).filter(Boolean))
      if (!found.has(ref)) found.set(ref, why);
  }
  return found;
}

/** The tour's steps: the sections the prototype carries, else the top-level ones, else all. */
export function wizardSteps(outline: readonly OutlineEntry[], refs: readonly string[]): OutlineEntry[] {
  const carried = outline.filter((entry) => refs.includes(entry.ref));
  if (carried.length) return carried;
  const tops = outline.filter((entry) => entry.depth === 1);
  return tops.length ? tops : [...outline];
}

export const WIZARD_SOURCE = "plinthwick-doc-wizard";
export const BRIDGE_SOURCE = "plinthwick-doc-bridge";

export type BridgeMessage =
  | { source: typeof BRIDGE_SOURCE; type: "refs"; refs: string[] }
  | { source: typeof BRIDGE_SOURCE; type: "focused"; ref: string; found: boolean };

/** A message from the frame's bridge, or null for anything else. */
export function bridgeMessage(data: unknown): BridgeMessage | null {
  const message = data as Record<string, unknown> | null;
  if (!message || typeof message !== "object" || message.source !== BRIDGE_SOURCE) return null;
  if (message.type === "refs" && Array.isArray(message.refs) && message.refs.every((ref) => typeof ref === "string"))
    return { source: BRIDGE_SOURCE, type: "refs", refs: message.refs as string[] };
  if (message.type === "focused" && typeof message.ref === "string" && typeof message.found === "boolean")
    return { source: BRIDGE_SOURCE, type: "focused", ref: message.ref, found: message.found };
  return null;
}

// Runs inside the prototype: tells the viewer which refs it carries, and
// highlights the element of a ref, first revealing it through its controls.
// Kept as text so that no build step changes what the frame runs.
const BRIDGE_CODE = `(() => {
  const WIZARD = ${JSON.stringify(WIZARD_SOURCE)};
  const BRIDGE = ${JSON.stringify(BRIDGE_SOURCE)};
  let overlay = null;
  let target = null;
  const visible = (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== "hidden";
  };
  const carrying = (name, ref) =>
    [...document.querySelectorAll("[" + name + "]")].filter((element) =>
      (element.getAttribute(name) || "").split(/\\s+/).includes(ref));
  const post = (message) => parent.postMessage(Object.assign({ source: BRIDGE }, message), "*");
  const refs = () => {
    const seen = [];
    for (const element of document.querySelectorAll("[data-doc]"))
      for (const ref of (element.getAttribute("data-doc") || "").split(/\\s+/))
        if (ref && !seen.includes(ref)) seen.push(ref);
    post({ type: "refs", refs: seen });
  };
  const place = () => {
    if (!overlay || !target) return;
    const box = target.getBoundingClientRect();
    Object.assign(overlay.style, {
      left: box.left - 4 + "px", top: box.top - 4 + "px", width: box.width + 8 + "px", height: box.height + 8 + "px",
    });
  };
  const clear = () => {
    if (overlay) overlay.remove();
    overlay = null;
    target = null;
  };
  const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const focus = async (ref) => {
    clear();
    if (!carrying("data-doc", ref).some(visible)) {
      const parts = ref.split(".");
      const names = parts.map((_, index) => parts.slice(0, parts.length - index).join("."));
      const control = names.map((name) => carrying("data-doc-nav", name)[0]).find(Boolean);
      if (control) {
        control.click();
        await frames();
      }
    }
    const found = carrying("data-doc", ref).find(visible) || null;
    post({ type: "focused", ref, found: !!found });
    if (!found) return;
    target = found;
    found.scrollIntoView({ block: "center" });
    overlay = document.createElement("div");
    overlay.setAttribute("data-doc-highlight", ref);
    Object.assign(overlay.style, {
      position: "fixed", borderRadius: "10px", pointerEvents: "none", zIndex: "2147483647",
      boxShadow: "0 0 0 3px #2563eb, 0 0 0 9999px rgba(15, 23, 42, 0.35)",
    });
    document.body.appendChild(overlay);
    place();
  };
  addEventListener("scroll", place, true);
  addEventListener("resize", place);
  addEventListener("message", (event) => {
    const data = event.data;
    if (event.source !== parent || !data || data.source !== WIZARD) return;
    if (data.type === "ping") refs();
    else if (data.type === "focus") {
      if (typeof data.ref === "string") focus(data.ref);
      else clear();
    }
  });
  if (document.readyState === "loading") addEventListener("DOMContentLoaded", refs);
  else refs();
})();`;

const BRIDGE_SCRIPT = `<script>${BRIDGE_CODE}</script>`;

/** The prototype with the bridge script, before its last closing body tag or else at its end. */
export function injectDocBridge(html: string): string {
  const at = html.toLowerCase().lastIndexOf("</body>");
  return at < 0 ? `${html}${BRIDGE_SCRIPT}` : `${html.slice(0, at)}${BRIDGE_SCRIPT}${html.slice(at)}`;
}
