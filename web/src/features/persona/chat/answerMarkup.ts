// The persona's answers as markup: safe Markdown limited to a few elements,
// citation markers such as "[fonte: task:…]" turned into links to the cited
// sources, and links kept only when they lead to one of them.
import { markdownToSafeHtml } from "@/ui/markdown/markdownHtml";

export type Citation = { id: string; title: string; href: string };

const ALLOWED = new Set([
  "P",
  "STRONG",
  "EM",
  "UL",
  "OL",
  "LI",
  "BR",
  "BLOCKQUOTE",
  "H1",
  "H2",
  "H3",
  "H4",
  "H5",
  "H6",
  "CODE",
  "PRE",
  "A",
]);
const CITATION_ID = "[A-Za-z_]+:[^\\s,;\\]]+";
const MARKER = new RegExp(`\\[(?:\\s*font[ei]\\s*:)?\\s*(${CITATION_ID}(?:[\\s,;]+${CITATION_ID})*)\\s*\\]`, "giu");

/** A citation's in-app link: a comment's gets the comment to open as its query. */
export function citationHref(citation: Citation): string {
  if (!citation.id.startsWith("comment:")) return citation.href;
  const url = new URL(citation.href, "https://in-app.invalid");
  url.searchParams.set("comment", citation.id.slice("comment:".length));
  return `${url.pathname}${url.search}${url.hash}`;
}

/** The citations a reader is shown: activity entries stay behind the answer. */
export function visibleCitations(citations: readonly Citation[]): Citation[] {
  return citations.filter((citation) => !citation.id.startsWith("activity:"));
}

function citationLink(document: Document, citation: Citation): HTMLAnchorElement {
  const link = document.createElement("a");
  link.href = citationHref(citation);
  link.textContent = citation.title;
  link.dataset.citation = citation.id;
  return link;
}

function replaceMarkers(node: Text, byId: Map<string, Citation>) {
  const text = node.data;
  const document = node.ownerDocument;
  const pieces: Node[] = [];
  let last = 0;
  for (const match of text.matchAll(MARKER)) {
    const ids = match[1].split(/[\s,;]+/).filter(Boolean);
    const cited = ids.map((id) => byId.get(id));
    if (cited.some((citation) => !citation)) continue;
    pieces.push(document.createTextNode(text.slice(last, match.index)));
    cited.forEach((citation, index) => {
      if (index > 0) pieces.push(document.createTextNode(", "));
      pieces.push(citationLink(document, citation!));
    });
    last = match.index + match[0].length;
  }
  if (!pieces.length) return;
  pieces.push(document.createTextNode(text.slice(last)));
  node.replaceWith(...pieces.filter((piece) => !(piece instanceof Text) || piece.data));
}

function unwrap(element: Element) {
  element.replaceWith(...element.childNodes);
}

/** The answer's markup inside `root`, with citations as links (`data-citation`) and no link out of the app. */
export function renderPersonaMarkdown(root: HTMLElement, text: string, citations: readonly Citation[]) {
  root.innerHTML = markdownToSafeHtml(text);
  const byId = new Map(citations.map((citation) => [citation.id, citation]));
  const inApp = new Set(citations.map(citationHref));
  for (const element of [...root.querySelectorAll("*")].reverse()) {
    if (!ALLOWED.has(element.tagName)) unwrap(element);
    else if (element instanceof HTMLAnchorElement) {
      const href = element.getAttribute("href") ?? "";
      if (inApp.has(href)) {
        element.removeAttribute("target");
        element.removeAttribute("rel");
      } else unwrap(element);
    }
  }
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  while (walker.nextNode()) {
    const node = walker.currentNode as Text;
    if (!node.parentElement?.closest("a")) texts.push(node);
  }
  texts.forEach((node) => replaceMarkers(node, byId));
  // a link right after another gets a space between them
  for (const link of root.querySelectorAll("a")) {
    if (link.previousSibling instanceof HTMLAnchorElement) link.before(" ");
  }
}
