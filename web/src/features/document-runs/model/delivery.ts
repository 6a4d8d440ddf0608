// What an agent hands back at the end of a document run: whether the
// document is complete, which file it wrote, and when it is not, why and
// which gaps of the analysis stopped it. The document itself stays in the
// file; the delivery never carries it.
import { z } from "zod";
import { documentFilePath, type DocumentKind } from "@/features/project-documents";
import { translate } from "@/platform/i18n/translator";

const text = (max: number) => z.string().trim().min(1).max(max);

export const analysisGapSchema = z.strictObject({
  title: text(200),
  description: text(1200),
  question: text(1200),
  suggestedOptions: z.array(text(500)).max(5),
  requirementId: text(200).nullable().optional(),
  criterionId: text(200).nullable().optional(),
  reason: text(2000),
});
export type AnalysisGap = z.infer<typeof analysisGapSchema>;

export const deliverySchema = z.strictObject({
  complete: z.boolean(),
  path: z.enum([documentFilePath("analysis"), documentFilePath("plan")]),
  reason: text(2000).nullable(),
  analysisGaps: z.array(analysisGapSchema),
});
export type Delivery = z.infer<typeof deliverySchema>;

/** The delivery schema the agent is asked to answer with. */
export const deliveryJsonSchema = z.toJSONSchema(deliverySchema);

const fail = (key: string): never => {
  throw new Error(translate(`documentRuns.${key}`));
};

/** The JSON of an answer, also when the agent put it in a code fence. */
function jsonOf(answer: string): unknown {
  const fenced = /```(?:json)?\s*\n([\s\S]*?)\n```/.exec(answer);
  try {
    return JSON.parse((fenced ? fenced[1] : answer).trim());
  } catch {
    return fail("deliveryInvalid");
  }
}

/** The agent's delivery, checked against the run it ends. */
export function readDelivery(answer: string, kind: DocumentKind): Delivery {
  const parsed = deliverySchema.safeParse(jsonOf(answer));
  if (!parsed.success) return fail("deliveryInvalid");
  const delivery = parsed.data;
  if (delivery.complete && (delivery.reason !== null || delivery.analysisGaps.length)) fail("completeWithIssues");
  if (!delivery.complete && delivery.reason === null) fail("incompleteWithoutReason");
  if (delivery.path !== documentFilePath(kind)) fail("otherDocument");
  return delivery;
}
