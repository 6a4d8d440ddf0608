// The tester's report: one check per acceptance criterion, and the database
// migrations a person still has to apply by hand.
import { z } from "zod";
import { translate } from "@/platform/i18n/translator";
import { parseWorkerAnswer } from "../model/workerTurn";

const text = (max: number) => z.string().trim().min(1).max(max);
const MIGRATION_PATH = /^supabase\/migrations\/\d+_[A-Za-z0-9_-]+\.sql$/;
const verdict = z.enum(["passed", "failed", "not_tested"]);

export const manualMigrationSchema = z.strictObject({
  path: z.string().max(240).regex(MIGRATION_PATH),
  localTest: z.strictObject({ status: verdict, evidence: text(2000) }),
  instructions: text(1000),
});

export const testerReportSchema = z.object({
  summary: text(2000),
  checks: z
    .array(
      z.object({
        id: z.uuid(),
        status: verdict,
        coverage: z.enum(["complete", "partial", "none"]),
        limitations: z.array(text(500)).max(10),
        evidence: text(2000),
      }),
    )
    .min(1)
    .max(40),
  manualMigrations: z.array(manualMigrationSchema).max(20),
});

export type TesterReport = z.infer<typeof testerReportSchema>;

/** The report held to its schema and to the task's checklist: each criterion exactly once, passed only when fully verified. */
export function parseTesterReport(answer: string, task: { review_checklist?: unknown }): TesterReport {
  const report = parseWorkerAnswer(answer, testerReportSchema);
  const items = Array.isArray(task.review_checklist) ? (task.review_checklist as Array<{ id?: unknown }>) : [];
  const criteria = new Set(items.map((item) => item.id));
  const checked = new Set(report.checks.map((check) => check.id));
  if (
    checked.size !== criteria.size ||
    report.checks.length !== criteria.size ||
    report.checks.some((check) => !criteria.has(check.id))
  ) {
    throw new Error(translate("autonomy.eachCriterionOnce"));
  }
  if (
    report.checks.some(
      (check) => check.status === "passed" && (check.coverage !== "complete" || check.limitations.length),
    )
  ) {
    throw new Error(translate("autonomy.partialNotPassed"));
  }
  const paths = report.manualMigrations.map((migration) => migration.path);
  if (new Set(paths).size !== paths.length) throw new Error(translate("autonomy.migrationOnce"));
  return report;
}

/** Whether the report claims something passed: then a successful observed operation must back it. */
export function claimsSuccess(report: TesterReport): boolean {
  return (
    report.checks.some((check) => check.status === "passed") ||
    report.manualMigrations.some((migration) => migration.localTest.status === "passed")
  );
}
