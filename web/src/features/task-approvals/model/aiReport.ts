import { z } from "zod";

const detail = z.string().trim().min(1).max(4000);

/** The report a reviewer agent answers with, as the approvers read it. */
export const aiReportSchema = z.object({
  summary: z.string().trim().min(1).max(2000),
  existing: z.object({ status: z.enum(["absent", "partial", "present", "unknown"]), detail }),
  effort: z.object({ size: z.enum(["small", "medium", "large", "unknown"]), detail }),
  risks: z.array(z.object({ severity: z.enum(["low", "medium", "high"]), detail })).max(8),
  recommendations: z.array(detail).max(8),
  evidence: z
    .array(z.object({ path: z.string().trim().min(1).max(500), detail }))
    .min(1)
    .max(20),
});

export type AiReport = z.infer<typeof aiReportSchema>;

/** A review as stored on the approval state, or handed back for a draft. */
export const storedReviewSchema = z.looseObject({
  version: z.number().int().positive(),
  agent_id: z.string(),
  agent_name: z.string().nullish(),
  provider: z.string().nullish(),
  model: z.string().nullish(),
  created_at: z.string(),
  repository: z.looseObject({ head: z.string().nullish(), branch: z.string().nullish() }).nullish(),
  report: aiReportSchema,
});

export type StoredAiReview = z.infer<typeof storedReviewSchema>;

export type ReportParse = { ok: true; report: AiReport } | { ok: false; reason: "invalid_json" | "incomplete" };

const LEADING_FENCE = /^```(?:json)?\s*/i;
const TRAILING_FENCE = /\s*```$/;

/** The agent's answer read as a report: a Markdown code fence around it is tolerated. */
export function parseAiReport(answer: string): ReportParse {
  const text = answer.trim().replace(LEADING_FENCE, "").replace(TRAILING_FENCE, "");
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, reason: "invalid_json" };
  }
  const parsed = aiReportSchema.safeParse(value);
  return parsed.success ? { ok: true, report: parsed.data } : { ok: false, reason: "incomplete" };
}

/** A stored review read leniently: one that does not hold the format is not shown. */
export function storedReviewOf(value: unknown): StoredAiReview | null {
  const parsed = storedReviewSchema.safeParse(value);
  return parsed.success ? parsed.data : null;
}
