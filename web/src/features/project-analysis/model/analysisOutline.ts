// The outline of the text the user reads: its headings as a tree, numbered,
// each with the open decisions and the answered ones that stand in its part
// of the text, so the reader sees where clarifications are still needed.
import { isDecisionOpen, type AnalysisDecision, type AnalysisDocument } from "./analysisDocument";
import { decisionBlockStart } from "./decisionTraces";
import type { MarkdownBlock } from "./markdownBlocks";

export interface OutlineHeading {
  blockStart: number;
  /** Where the heading's section ends: the next heading of the same or a higher level. */
  sectionEnd: number;
  /** "1.2", or null when the title carries its own number. */
  number: string | null;
  title: string;
  /** Open decisions in the whole section, subsections included. */
  openCount: number;
  /** Open decisions placed before the first subheading. */
  decisions: AnalysisDecision[];
  /** Resolved decisions with an answer placed before the first subheading. */
  traces: AnalysisDecision[];
  children: OutlineHeading[];
}

const NUMBERED_TITLE = /^\d+(\.\d+)*[.)]?(\s|$)/;

interface Frame {
  level: number;
  node: OutlineHeading;
}

function headingTree(blocks: readonly MarkdownBlock[], textEnd: number): OutlineHeading[] {
  const roots: OutlineHeading[] = [];
  const stack: Frame[] = [];
  for (const block of blocks) {
    if (!block.heading) continue;
    const { level, title } = block.heading;
    while (stack.length && stack[stack.length - 1].level >= level) stack.pop()!.node.sectionEnd = block.start;
    const siblings = stack.length ? stack[stack.length - 1].node.children : roots;
    const parentNumber = stack.length ? stack[stack.length - 1].node.number : null;
    const index = String(siblings.length + 1);
    const node: OutlineHeading = {
      blockStart: block.start,
      sectionEnd: textEnd,
      number: NUMBERED_TITLE.test(title) ? null : parentNumber ? `${parentNumber}.${index}` : index,
      title,
      openCount: 0,
      decisions: [],
      traces: [],
      children: [],
    };
    siblings.push(node);
    stack.push({ level, node });
  }
  return roots;
}

/** The headings from the outermost to the innermost whose section holds the position. */
export function outlineBranch(headings: readonly OutlineHeading[], position: number): OutlineHeading[] {
  const node = headings.find((item) => item.blockStart <= position && position < item.sectionEnd);
  return node ? [node, ...outlineBranch(node.children, position)] : [];
}

function place(headings: readonly OutlineHeading[], start: number, decision: AnalysisDecision, open: boolean) {
  const branch = outlineBranch(headings, start);
  if (!branch.length) return;
  if (open) branch.forEach((node) => (node.openCount += 1));
  (open ? branch[branch.length - 1].decisions : branch[branch.length - 1].traces).push(decision);
}

/** The text's outline with its decisions, and how many decisions of the analysis are still to resolve. */
export function analysisOutline(
  analysis: AnalysisDocument,
  text: string,
  blocks: readonly MarkdownBlock[],
): { headings: OutlineHeading[]; openTotal: number } {
  const headings = headingTree(blocks, text.length);
  for (const decision of analysis.decisions) {
    const open = isDecisionOpen(decision);
    if (!open && (decision.status !== "resolved" || !decision.response)) continue;
    const start = decisionBlockStart(decision, text, blocks);
    if (start !== null) place(headings, start, decision, open);
  }
  return { headings, openTotal: analysis.decisions.filter(isDecisionOpen).length };
}

/** The headings shown open at first: those of the first two tiers and the branch holding the current block. */
export function initiallyOpenHeadings(headings: readonly OutlineHeading[], current: number | null): Set<number> {
  const open = new Set<number>();
  const walk = (nodes: readonly OutlineHeading[], depth: number) =>
    nodes.forEach((node) => {
      if (depth <= 2) open.add(node.blockStart);
      walk(node.children, depth + 1);
    });
  walk(headings, 1);
  if (current !== null) outlineBranch(headings, current).forEach((node) => open.add(node.blockStart));
  return open;
}
