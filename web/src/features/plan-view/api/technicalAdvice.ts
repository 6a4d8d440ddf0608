// The planning agent's technical advice on a project's choices: one
// structured turn over the analysis text and the current choices, whose
// answer is used only when every constraint quotes the analysis.
import { runTrackedAgentTurn } from "@/features/agent-runs";
import { resolveDocumentAgent } from "@/features/document-runs";
import { translate } from "@/platform/i18n/translator";
import { z } from "zod";
import { checkedAdvice, technicalAdviceSchema, type TechnicalAdvice, type TechnicalChoice } from "../model/planSetup";

export interface AdviceRequest {
  accountId: string;
  projectId: string;
  projectName: string;
  plannerId: string;
  folder: string;
  analysisText: string;
  choices: TechnicalChoice[];
  startDate: string;
  options: Record<string, unknown>;
  signal: AbortSignal;
}

const ADVISOR_INSTRUCTIONS = [
  "Sei il consulente delle scelte di progetto. Leggi l’analisi funzionale e indica i vincoli tecnici che l’analisi stabilisce già, ciascuno con la citazione esatta del testo che lo prova.",
  "Proponi scelte per ciò che l’analisi non stabilisce, con motivazione e alternative, e fai domande solo su informazioni tecniche davvero mancanti.",
  "Non inventare vincoli: una citazione deve comparire parola per parola nell’analisi. Rispondi soltanto con il JSON richiesto.",
].join("\n");

const FENCE = /^```(?:json)?\s*|\s*```$/g;

function answerJson(answer: string): unknown {
  try {
    return JSON.parse(answer.trim().replace(FENCE, ""));
  } catch {
    return null;
  }
}

export async function askTechnicalAdvice(request: AdviceRequest): Promise<TechnicalAdvice> {
  const resolved = await resolveDocumentAgent(request.accountId, request.plannerId);
  const answer = await runTrackedAgentTurn(
    "plan_setup_advice",
    {
      sessionKey: `plan-setup:${request.projectId}:${crypto.randomUUID()}`,
      accountId: request.accountId,
      projectId: request.projectId,
      agentId: resolved.agent.id,
      provider: resolved.model.provider,
      model: resolved.model.model,
      cwd: request.folder,
      mode: "ask",
      isolation: "light",
      officeChat: true,
      mcpServers: [],
      systemPrompt: ADVISOR_INSTRUCTIONS,
      outputSchema: z.toJSONSchema(technicalAdviceSchema),
      message: JSON.stringify({
        analysis: request.analysisText,
        currentSetup: request.choices,
        context: {
          project: { name: request.projectName },
          existingTasks: [],
          startDate: request.startDate,
          options: request.options,
        },
      }),
    },
    undefined,
    { signal: request.signal },
  );
  request.signal.throwIfAborted();
  const checked = checkedAdvice(answerJson(answer), request.analysisText);
  if ("problem" in checked) throw new Error(translate(`planView.${checked.problem}`));
  return checked.advice;
}
