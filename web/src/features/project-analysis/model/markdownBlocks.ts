// A Markdown text cut into its top-level blocks (headings, paragraphs,
// lists, code), each with the exact text it spans, so that one block can be
// edited and put back without touching the rest.
import { fromMarkdown } from "mdast-util-from-markdown";
import { toString } from "mdast-util-to-string";

export interface MarkdownBlock {
  id: string;
  start: number;
  end: number;
  text: string;
  /** A heading's level (1 to 6) and plain title; absent for every other block. */
  heading?: { level: number; title: string };
}

export function markdownBlocks(markdown: string): MarkdownBlock[] {
  return fromMarkdown(markdown).children.flatMap((node, index) => {
    const start = node.position?.start.offset;
    const end = node.position?.end.offset;
    if (start === undefined || end === undefined) return [];
    const block: MarkdownBlock = { id: `b${index + 1}`, start, end, text: markdown.slice(start, end) };
    if (node.type === "heading") block.heading = { level: node.depth, title: toString(node).trim() };
    return [block];
  });
}

/** The text with one block replaced; null when the text no longer holds that block where it was. */
export function replaceBlock(markdown: string, block: MarkdownBlock, replacement: string): string | null {
  if (markdown.slice(block.start, block.end) !== block.text) return null;
  return `${markdown.slice(0, block.start)}${replacement.trim()}${markdown.slice(block.end)}`;
}
