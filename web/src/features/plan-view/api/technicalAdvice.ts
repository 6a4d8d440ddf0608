// The planning agent's technical advice on a project's choices: one
// structured turn over the analysis text and the current choices, whose
// answer is used only when every constraint quotes the analysis.
import { askDocumentAgent } from "@/features/document-runs";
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

export async function askTechnicalAdvice(request: AdviceRequest): Promise<TechnicalAdvice> {
  const answer = await askDocumentAgent({
    operation: "plan_setup_advice",
    sessionKey: `plan-setup:${request.projectId}:${crypto.randomUUID()}`,
    accountId: request.accountId,
    projectId: request.projectId,
    agentId: request.plannerId,
    folder: request.folder,
    systemPrompt: ADVISOR_INSTRUCTIONS,
    outputSchema: z.toJSONSchema(technicalAdviceSchema),
    message: {
      analysis: request.analysisText,
      currentSetup: request.choices,
      context: {
        project: { name: request.projectName },
        existingTasks: [],
        startDate: request.startDate,
        options: request.options,
      },
    },
    signal: request.signal,
  });
  const checked = checkedAdvice(answer, request.analysisText);
  if ("problem" in checked) throw new Error(translate(`planView.${checked.problem}`));
  return checked.advice;
}
