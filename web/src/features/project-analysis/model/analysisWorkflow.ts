// The moves of an analysis that happen without the agent: replies to its
// decisions, requirements replaced from the editor, a source's functional
// document rewritten, and the user's conclusion. Each returns a new,
// validated analysis with its status recomputed, or throws a message.
import { translate } from "@/platform/i18n/translator";
import {
  analysisStatusOf,
  decisionScope,
  isDecisionOpen,
  parseAnalysisDocument,
  type AnalysisDocument,
  type AnalysisRequirement,
} from "./analysisDocument";

export const RESPONSE_MAX = 10_000;

export interface DecisionReply {
  decisionId: string;
  /** The question as the user read it when filling the reply. */
  question: string;
  response: string;
  reject: boolean;
}

const fail = (name: string): never => {
  throw new Error(translate(`analysisModel.${name}`));
};

const withStatus = (analysis: AnalysisDocument, completed = false): AnalysisDocument =>
  parseAnalysisDocument({ ...analysis, status: analysisStatusOf(analysis, completed) });

/**
 * The replies applied: each decision answered or rejected, the status
 * recomputed. Outside the architecture grill only functional decisions are
 * answered; during it, the architecture decisions it asked.
 */
export function applyDecisionReplies(analysis: AnalysisDocument, replies: readonly DecisionReply[]): AnalysisDocument {
  const scope = analysis.architectureStatus === "grilling" ? "architecture" : "functional";
  if (analysis.status === "analyzing") fail("stillAnalyzing");
  const ids = replies.map((reply) => reply.decisionId);
  if (new Set(ids).size !== ids.length) fail("replyTwice");
  const byId = new Map(replies.map((reply) => [reply.decisionId, reply]));
  for (const reply of replies) {
    const decision = analysis.decisions.find((item) => item.decision_id === reply.decisionId);
    const answerable =
      decision &&
      isDecisionOpen(decision) &&
      decisionScope(decision) === scope &&
      (decision.status === "pending" || decision.status === "requires_clarification");
    if (!answerable) fail("decisionChanged");
    if (decision!.question !== reply.question) fail("questionChanged");
    const response = reply.response.trim();
    if (!response || response.length > RESPONSE_MAX) fail("replyInvalid");
  }
  const decisions = analysis.decisions.map((decision) => {
    const reply = byId.get(decision.decision_id);
    if (!reply) return decision;
    return { ...decision, response: reply.response.trim(), status: reply.reject ? "rejected" : "answered" } as const;
  });
  return withStatus({ ...analysis, decisions });
}

/** The requirements of the editor put in place of those with their ids. */
export function updateRequirements(
  analysis: AnalysisDocument,
  requirements: readonly AnalysisRequirement[],
  revision: number,
): AnalysisDocument {
  if (analysis.status === "analyzing") fail("stillAnalyzing");
  if (revision !== analysis.revision) fail("requirementsStale");
  const ids = requirements.map((requirement) => requirement.id);
  if (!ids.length || ids.some((id) => !id) || new Set(ids).size !== ids.length) fail("requirementsSelection");
  const byId = new Map(requirements.map((requirement) => [requirement.id, requirement]));
  if (ids.some((id) => !analysis.requirements.some((requirement) => requirement.id === id))) fail("requirementMissing");
  return withStatus({
    ...analysis,
    requirements: analysis.requirements.map((requirement) => byId.get(requirement.id) ?? requirement),
  });
}

/** The source's functional (or architecture) document replaced by the Markdown. */
export function replaceSourceDocument(
  analysis: AnalysisDocument,
  field: "functionalDocuments" | "architectureDocuments",
  sourceId: string,
  markdown: string,
): AnalysisDocument {
  if (!analysis.sources.some((source) => source.id === sourceId)) fail("sourceMissing");
  if (!markdown.trim()) fail("markdownEmpty");
  const documents = (analysis[field] ?? []).filter((item) => item.sourceId !== sourceId);
  const at = (analysis[field] ?? []).findIndex((item) => item.sourceId === sourceId);
  const replaced = { sourceId, text: markdown };
  if (at < 0) documents.push(replaced);
  else documents.splice(at, 0, replaced);
  return parseAnalysisDocument({ ...analysis, [field]: documents });
}

/** The user's conclusion: only an analysis ready for planning is completed. */
export function completeAnalysis(analysis: AnalysisDocument): AnalysisDocument {
  if (analysis.status !== "ready_for_planning") fail("completeNotReady");
  return withStatus(analysis, true);
}

/** The text shown for a source: its functional document, else the source itself. */
export function displayedText(analysis: AnalysisDocument, sourceId: string): string {
  const document = analysis.functionalDocuments.find((item) => item.sourceId === sourceId);
  return document?.text ?? analysis.sources.find((source) => source.id === sourceId)?.text ?? "";
}

export interface ReplyReadiness {
  open: number;
  ready: number;
  saved: number;
  missing: number;
}

/** The decisions put to the user now: the architecture ones during the grill, else the functional ones. */
export function decisionsToAnswer(analysis: AnalysisDocument) {
  const scope = analysis.architectureStatus === "grilling" ? "architecture" : "functional";
  return analysis.decisions.filter((decision) => isDecisionOpen(decision) && decisionScope(decision) === scope);
}

/** How far the replies to the decisions put to the user have got. */
export function replyReadiness(analysis: AnalysisDocument, replies: readonly DecisionReply[]): ReplyReadiness {
  const open = decisionsToAnswer(analysis);
  const openIds = new Set(open.map((decision) => decision.decision_id));
  const filled = replies.filter((reply) => openIds.has(reply.decisionId) && reply.response.trim());
  const saved = open.filter((decision) => decision.status === "answered");
  const ready = new Set([...filled.map((reply) => reply.decisionId), ...saved.map((d) => d.decision_id)]);
  return { open: open.length, ready: ready.size, saved: saved.length, missing: open.length - ready.size };
}
