// The analysis assistant's structured turn: the question, the picked
// passages and the recent conversation over the analysis as it stands, and
// a reply that is used only when its references and edits hold.
import { askDocumentAgent } from "@/features/document-runs";
import { translate } from "@/platform/i18n/translator";
import { z } from "zod";
import type { AnalysisDocument } from "../model/analysisDocument";
import {
  analysisPassages,
  assistantReplySchema,
  checkedReply,
  contextPassageIds,
  type AssistantIntent,
  type AssistantReply,
  type ContextItem,
} from "../model/assistantPassages";

export interface AssistantRequest {
  accountId: string;
  projectId: string;
  agentId: string;
  folder: string;
  analysis: AnalysisDocument;
  intent: AssistantIntent;
  question: string;
  /** What the question is about; none: the whole document. */
  context: ContextItem[];
  history: Array<{ role: "user" | "assistant"; text: string }>;
  signal: AbortSignal;
}

const ASSISTANT_INSTRUCTIONS = [
  "Sei l’assistente dell’analisi funzionale. Rispondi in italiano usando soltanto il documento e l’analisi strutturata che ricevi; non modifichi file né dati.",
  "Le decisioni non confermate sono storia: non risolverle mai tramite questa conversazione.",
  "Con intent ask rispondi e segnala le informazioni mancanti, senza proporre modifiche.",
  "Con intent edit proponi solo le modifiche richieste, come Markdown completo che sostituisce ciascun passaggio (passageId); una sostituzione vuota elimina il passaggio. Mantieni lo stile e il contenuto non correlato e resta nei passaggi modificabili.",
  "In references indica solo i passageId che sostengono la risposta. Non inventare id né requisiti. Riassumi la proposta e il suo effetto su requisiti e criteri. Rispondi soltanto con il JSON richiesto.",
].join("\n");

/** The structured analysis without the texts the passages already carry. */
function analysisSummary(analysis: AnalysisDocument) {
  return {
    revision: analysis.revision,
    sections: analysis.sections.map(({ text: _text, ...section }) => section),
    requirements: analysis.requirements.map(({ sourceQuote: _quote, ...requirement }) => requirement),
    decisions: analysis.decisions.map(({ sourceQuote: _quote, review, ...decision }) => ({
      ...decision,
      ...(review
        ? { review: { verdict: review.verdict, rationale: review.rationale, duplicateOf: review.duplicateOf } }
        : {}),
    })),
  };
}

export async function askAnalysisAssistant(request: AssistantRequest): Promise<AssistantReply> {
  const passages = analysisPassages(request.analysis);
  const ids = passages.map((passage) => passage.passageId);
  const contextIds = contextPassageIds(request.context);
  if (contextIds.some((id) => !ids.includes(id))) throw new Error(translate("projectAnalysis.contextChanged"));
  const editable = request.intent === "ask" ? [] : contextIds.length ? contextIds : ids;
  const answer = await askDocumentAgent({
    operation: "analysis_assistant",
    sessionKey: `analysis-assistant:${request.analysis.id}:${crypto.randomUUID()}`,
    accountId: request.accountId,
    projectId: request.projectId,
    agentId: request.agentId,
    folder: request.folder,
    systemPrompt: ASSISTANT_INSTRUCTIONS,
    outputSchema: z.toJSONSchema(assistantReplySchema),
    message: {
      intent: request.intent,
      question: request.question,
      context: request.context,
      editablePassageIds: editable,
      history: request.history.slice(-6),
      document: passages.map((passage) => ({
        passageId: passage.passageId,
        filename: passage.filename,
        markdown: passage.block.text,
      })),
      analysis: analysisSummary(request.analysis),
    },
    signal: request.signal,
  });
  const checked = checkedReply(answer, request.intent, ids, editable);
  if ("problem" in checked) throw new Error(translate(`projectAnalysis.assistant_${checked.problem}`));
  return checked.reply;
}
