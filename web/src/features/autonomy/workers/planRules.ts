// What the plan worker holds its planner to: the assignment and phase report
// answers, the criteria a phase is verified against, and the one branch an
// integration may target.
import { z } from "zod";
import { isSameBranch } from "@/features/git";
import { translate } from "@/platform/i18n/translator";
import type { Observation } from "../model/verificationObserver";

const text = (max: number) => z.string().trim().min(1).max(max);

export const planAssignmentSchema = z.object({
  executorAgentId: z.uuid(),
  reviewerAgentId: z.uuid(),
  reason: text(2000),
});
export type PlanAssignment = z.infer<typeof planAssignmentSchema>;

export const phaseReportSchema = z.object({
  summary: text(2000),
  checks: z
    .array(
      z.object({
        criterion: z.string().trim().min(1),
        status: z.enum(["passed", "failed", "not_tested"]),
        coverage: z.enum(["complete", "partial", "none"]),
        limitations: z.array(text(500)).max(10),
        evidence: text(2000),
      }),
    )
    .min(1),
});
export type PhaseReport = z.infer<typeof phaseReportSchema>;
export type PhaseCheck = PhaseReport["checks"][number];

type Criteria = readonly unknown[] | null | undefined;
export type PlanRelease = { title?: string; acceptanceCriteria?: Criteria } | null;
export type PlanPhase = {
  key: string;
  title?: string;
  goal?: string;
  acceptanceCriteria?: Criteria;
  release?: PlanRelease;
  tasks?: ReadonlyArray<{ key: string }>;
};
type AnalysisRequirement = {
  id: string;
  text?: string;
  acceptanceCriteria?: ReadonlyArray<{ id: string; text?: string }>;
};
type TraceLink = { acceptance_criteria_id?: string; task_id?: string };
export type PlanDocument = {
  objective?: string;
  deadline?: string;
  technicalSetup?: unknown;
  phases?: readonly PlanPhase[];
  traceability?: readonly TraceLink[];
  analysis?: {
    requirements?: readonly AnalysisRequirement[];
    nonFunctionalRequirements?: readonly AnalysisRequirement[];
  };
};
export type HumanOverride = { criteria?: Criteria };

function criterionTexts(list: Criteria): string[] {
  return (list ?? []).filter((entry): entry is string => typeof entry === "string" && entry.trim() !== "");
}

function ownCriteria(phase: PlanPhase): string[] {
  return [...criterionTexts(phase.acceptanceCriteria), ...criterionTexts(phase.release?.acceptanceCriteria)];
}

function requirementsOf(document: PlanDocument): AnalysisRequirement[] {
  return [...(document.analysis?.requirements ?? []), ...(document.analysis?.nonFunctionalRequirements ?? [])];
}

const bracketed = (id: string, value: string | undefined) => `[${id}] ${(value ?? "").trim()}`;

/** The phase of each plan task key, and the order of the phases. */
function phaseIndexByTask(phases: readonly PlanPhase[]): Map<string, number> {
  const index = new Map<string, number>();
  phases.forEach((phase, at) => phase.tasks?.forEach((task) => index.set(task.key, at)));
  return index;
}

/** The requirement criteria traced to this phase's tasks and to none of a later phase; all of them in the last phase. */
function tracedCriteria(document: PlanDocument, at: number, last: boolean): string[] {
  const taskPhase = phaseIndexByTask(document.phases ?? []);
  const phasesOf = new Map<string, number[]>();
  for (const link of document.traceability ?? []) {
    const phase = link.task_id ? taskPhase.get(link.task_id) : undefined;
    if (!link.acceptance_criteria_id || phase === undefined) continue;
    phasesOf.set(link.acceptance_criteria_id, [...(phasesOf.get(link.acceptance_criteria_id) ?? []), phase]);
  }
  const traced = (id: string) => {
    const phases = phasesOf.get(id) ?? [];
    return phases.includes(at) && phases.every((phase) => phase <= at);
  };
  return requirementsOf(document).flatMap((requirement) =>
    (requirement.acceptanceCriteria ?? [])
      .filter((criterion) => last || traced(criterion.id))
      .map((criterion) => bracketed(criterion.id, criterion.text)),
  );
}

/** The criteria a phase is verified against, as the plan document lists them. */
export function phaseAcceptanceCriteria(document: PlanDocument, phase: PlanPhase): string[] {
  const phases = document.phases ?? [];
  const at = phases.findIndex((entry) => entry.key === phase.key);
  const last = at === phases.length - 1;
  const own = last ? phases.flatMap(ownCriteria) : ownCriteria(phase);
  return [...own, ...tracedCriteria(document, at, last)];
}

/** The phase's criteria, then each criterion a person confirmed that the plan does not list already. */
export function phaseCriteriaWithOverrides(
  document: PlanDocument,
  phase: PlanPhase,
  overrides: readonly HumanOverride[],
): string[] {
  const criteria = phaseAcceptanceCriteria(document, phase);
  const seen = new Set(criteria);
  for (const override of overrides) {
    for (const criterion of criterionTexts(override.criteria)) {
      if (seen.has(criterion)) continue;
      seen.add(criterion);
      criteria.push(criterion);
    }
  }
  return criteria;
}

/** The analysis requirements with a criterion among the given ones, each written as "[id] text". */
export function requirementsFor(document: PlanDocument, criteria: readonly string[]): string[] {
  const wanted = new Set(criteria);
  return requirementsOf(document)
    .filter((requirement) =>
      (requirement.acceptanceCriteria ?? []).some((criterion) => wanted.has(bracketed(criterion.id, criterion.text))),
    )
    .map((requirement) => bracketed(requirement.id, requirement.text));
}

/** The phases whose own or release criteria are among the given ones. */
export function relatedPhases(document: PlanDocument, criteria: readonly string[]) {
  const wanted = new Set(criteria);
  return (document.phases ?? [])
    .filter((phase) => ownCriteria(phase).some((criterion) => wanted.has(criterion)))
    .map((phase) => ({ title: phase.title ?? "", goal: phase.goal ?? "", release: phase.release?.title ?? null }));
}

export const CHECKPOINT_BATCH = 12;

export function batchesOf<T>(items: readonly T[], size = CHECKPOINT_BATCH): T[][] {
  const batches: T[][] = [];
  for (let at = 0; at < items.length; at += size) batches.push(items.slice(at, at + size));
  return batches;
}

function fail(key: string, params?: Record<string, string>): never {
  throw new Error(translate(key, params));
}

function sameCriteria(checks: readonly PhaseCheck[], criteria: readonly string[]): boolean {
  return checks.length === criteria.length && checks.every((check, at) => check.criterion === criteria[at].trim());
}

/** One batch's answer: one check per criterion in the same order, each verdict backed by an operation really observed. */
export function checkBatchReport(
  report: PhaseReport,
  criteria: readonly string[],
  observations: readonly Observation[],
): void {
  if (!sameCriteria(report.checks, criteria)) fail("autonomy.planBatchCriteria");
  for (const check of report.checks) {
    if (check.status === "not_tested") continue;
    const backed = observations.some(
      (seen) => check.evidence.includes(seen.detail) && (seen.outcome === "success" || check.status === "failed"),
    );
    if (!backed) fail("autonomy.planEvidenceMissing", { criterion: check.criterion });
  }
}

/** The whole phase report: every criterion of the phase in order, nothing passed that was not fully verified. */
export function validatePhaseReport(
  report: unknown,
  phase: PlanPhase,
  document: PlanDocument,
  humanOverrides: readonly HumanOverride[],
): PhaseReport {
  const parsed = phaseReportSchema.parse(report);
  if (!sameCriteria(parsed.checks, phaseCriteriaWithOverrides(document, phase, humanOverrides))) {
    fail("autonomy.planPhaseCriteria");
  }
  if (
    parsed.checks.some(
      (check) => check.status === "passed" && (check.coverage !== "complete" || check.limitations.length),
    )
  ) {
    fail("autonomy.planPartialPassed");
  }
  return parsed;
}

export type PlanBranchTask = { id?: string | null; git_branch?: string | null };

/**
 * The plan's feature branch, the only place a verified task is merged into:
 * never the main line, the project's primary branch or the repository's
 * default branch; the final merge stays with a person.
 */
export function assertPlanMergeTarget(
  task: PlanBranchTask,
  rootTask: PlanBranchTask | null | undefined,
  primaryBranch: string | null | undefined,
  defaultBranch: string | null | undefined,
): string {
  const target = rootTask?.git_branch?.trim() ?? "";
  const source = task.git_branch?.trim() ?? "";
  const mainLines = ["main", "master", primaryBranch, defaultBranch].filter(
    (branch): branch is string => typeof branch === "string" && branch.trim() !== "",
  );
  const refused =
    !rootTask?.id ||
    !target ||
    !source ||
    isSameBranch(source, target) ||
    mainLines.some((branch) => isSameBranch(target, branch));
  if (refused) fail("autonomy.planMainLineRefused");
  return target;
}
