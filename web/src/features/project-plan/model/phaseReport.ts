// What the plan worker left on a phase: its verification report, read
// leniently from the stored row (an unreadable report shows as none), and
// the correction tasks made for its failed checks, by round, then batch.
import { z } from "zod";
import type { PlanTaskLink } from "./planTypes";

const checkSchema = z.object({
  criterion: z.string(),
  status: z.enum(["passed", "failed", "not_tested"]),
  coverage: z.enum(["complete", "partial", "none"]).catch("none"),
  limitations: z.array(z.string()).catch([]),
  evidence: z.string().catch(""),
});

const reportSchema = z.object({
  summary: z.string().catch(""),
  checks: z.array(checkSchema),
  verifiedHead: z.string().nullable().optional(),
  planVersion: z.number().int().nullable().optional(),
  humanOverrides: z.array(z.object({ criteria: z.array(z.string()).catch([]) })).catch([]),
});

export type PhaseCheck = z.infer<typeof checkSchema>;

export interface PhaseReport {
  summary: string;
  checks: Array<PhaseCheck & { overridden: boolean }>;
  verifiedHead: string | null;
  planVersion: number | null;
}

/** The phase's report with each check marked when a person approved its checklist by hand; null without one. */
export function phaseReport(row: { report: unknown } | null | undefined): PhaseReport | null {
  const parsed = reportSchema.safeParse(row?.report);
  if (!parsed.success) return null;
  const overridden = new Set(parsed.data.humanOverrides.flatMap((override) => override.criteria));
  return {
    summary: parsed.data.summary,
    checks: parsed.data.checks.map((check) => ({ ...check, overridden: overridden.has(check.criterion) })),
    verifiedHead: parsed.data.verifiedHead ?? null,
    planVersion: parsed.data.planVersion ?? null,
  };
}

export interface RepairEvidence {
  criterion: string;
  command: string;
}

export interface RepairTask {
  link: PlanTaskLink;
  round: number;
  batch: number;
  evidence: RepairEvidence[];
}

/** A correction task's key: phase, check, round and batch separated by ":". */
function roundAndBatch(taskKey: string): [number, number] {
  const parts = taskKey.split(":");
  return [Number(parts[2]) || 0, Number(parts[3]) || 0];
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** The phase's correction tasks (links with repair evidence), by round, then batch. */
export function phaseRepairTasks(phaseKey: string, links: readonly PlanTaskLink[]): RepairTask[] {
  return links
    .filter((link) => link.phase_key === phaseKey && Array.isArray(link.repair_evidence))
    .map((link) => {
      const [round, batch] = roundAndBatch(link.task_key);
      const evidence = (link.repair_evidence ?? []).map((entry) => {
        const item = (entry ?? {}) as Record<string, unknown>;
        return { criterion: text(item.criterion), command: text(item.command) };
      });
      return { link, round, batch, evidence };
    })
    .sort((a, b) => a.round - b.round || a.batch - b.batch);
}
