// The checks a plan document passes before it is stored (structure) and
// before it is approved (readiness). Each failure is an issue with the path
// of the field it concerns and an Italian message; checking goes on after a
// failure so that every problem is listed at once.
import { z } from "zod";
import { translate } from "@/platform/i18n/translator";

const KEY = /^[a-zA-Z0-9_-]{1,64}$/;
const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

const key = z.string().regex(KEY);
const shortText = z.string().trim().min(1).max(2000);
const title = z.string().trim().min(1).max(200);
const criteria = z.array(z.string().trim().min(1)).min(1).max(40);
const date = z
  .string()
  .regex(ISO_DATE)
  .refine(
    (text) =>
      !Number.isNaN(Date.parse(`${text}T00:00:00Z`)) && new Date(`${text}T00:00:00Z`).toISOString().startsWith(text),
  );

const taskSchema = z.object({
  key,
  title,
  description: shortText,
  inputs: z.array(shortText).max(40),
  deliverables: criteria,
  startDate: date,
  endDate: date,
  acceptanceCriteria: criteria,
  dependsOnKeys: z.array(key),
  existingTaskId: z.uuid().nullable(),
});

const phaseSchema = z.object({
  key,
  title,
  goal: shortText,
  startDate: date,
  endDate: date,
  acceptanceCriteria: criteria,
  release: z
    .object({ version: z.string().trim().min(1).max(100), title: shortText, acceptanceCriteria: criteria })
    .nullable(),
  tasks: z.array(taskSchema).min(1).max(50),
});

const linkSchema = z.object({
  analysis_id: z.uuid(),
  work_plan_id: z.uuid(),
  section_id: key,
  requirement_id: key,
  acceptance_criteria_id: key,
  task_id: key,
  relationship_type: z.enum(["implements", "validates", "documents", "depends_on"]),
  coverage: z.enum(["partial", "complete"]),
});

const choiceSchema = z.strictObject({
  field: z.string().trim().min(1).max(200),
  value: z.string().trim().max(500),
  origin: z.enum(["analysis", "user", "ai"]),
  evidence: z.string().max(2000),
  originalValue: z.string().max(500),
  overrideReason: z.string().max(1000),
});

export const technicalSetupSchema = z
  .strictObject({ decisions: z.array(choiceSchema), confirmed: z.boolean() })
  .superRefine((setup, context) => {
    const fields = setup.decisions.map((choice) => choice.field.trim().toLowerCase());
    if (new Set(fields).size !== fields.length)
      context.addIssue({ code: "custom", message: message("setupDuplicate") });
    setup.decisions.forEach((choice, index) => {
      if (choice.origin === "analysis" && !choice.evidence.trim()) {
        context.addIssue({ code: "custom", path: ["decisions", index, "evidence"], message: message("setupEvidence") });
      }
    });
  });

const analysisCriterionSchema = z.looseObject({ id: key });
const analysisRequirementSchema = z.looseObject({
  id: key,
  sectionId: key,
  acceptanceCriteria: z.array(analysisCriterionSchema).default([]),
});
const embeddedAnalysisSchema = z.looseObject({
  id: z.uuid(),
  status: z.string().optional(),
  requirements: z.array(analysisRequirementSchema).default([]),
});

const planShape = z.object({
  id: z.uuid(),
  analysis: embeddedAnalysisSchema,
  traceability: z.array(linkSchema),
  technicalSetup: technicalSetupSchema.optional(),
  deadline: date.optional(),
  objective: shortText,
  mode: z.enum(["sprints", "milestones"]),
  assumptions: z.array(shortText).max(20),
  phases: z.array(phaseSchema).min(1),
});

export type PlanDocumentJson = z.infer<typeof planShape>;

/** The JSON schema of the plan file a planning agent writes; the application puts the analysis in. */
export function planAgentJsonSchema(): unknown {
  return z.toJSONSchema(planShape.omit({ analysis: true }), { unrepresentable: "any", io: "input" });
}
type TraceLink = z.infer<typeof linkSchema>;
type EmbeddedAnalysis = z.infer<typeof embeddedAnalysisSchema>;
type PlanTask = z.infer<typeof taskSchema>;

function message(key: string, params?: Record<string, string>): string {
  return translate(`projectPlan.check_${key}`, params);
}

/** The traceability problems of a plan's links; with requireComplete also what the links leave uncovered. */
export function validateTraceability(
  analysis: EmbeddedAnalysis,
  planId: string,
  tasks: readonly Pick<PlanTask, "key" | "title">[],
  links: readonly TraceLink[],
  requireComplete: boolean,
): string[] {
  const messages: string[] = [];
  const taskKeys = new Set(tasks.map((task) => task.key));
  const requirements = new Map(analysis.requirements.map((requirement) => [requirement.id, requirement]));
  const seen = new Set<string>();
  for (const link of links) {
    const requirement = requirements.get(link.requirement_id);
    const consistent =
      link.analysis_id === analysis.id &&
      link.work_plan_id === planId &&
      requirement?.sectionId === link.section_id &&
      requirement.acceptanceCriteria.some((criterion) => criterion.id === link.acceptance_criteria_id) &&
      taskKeys.has(link.task_id);
    if (!consistent) {
      messages.push(
        message("traceInconsistent", {
          ref: `${link.task_id}/${link.requirement_id}/${link.acceptance_criteria_id}`,
        }),
      );
    }
    const tuple = [link.task_id, link.requirement_id, link.acceptance_criteria_id, link.relationship_type].join(
      "\u0000",
    );
    if (seen.has(tuple)) messages.push(message("traceDuplicate"));
    seen.add(tuple);
  }
  if (!requireComplete) return messages;
  for (const task of tasks) {
    if (!links.some((link) => link.task_id === task.key)) {
      messages.push(message("taskUntraced", { title: task.title, key: task.key }));
    }
  }
  for (const requirement of analysis.requirements) {
    if (!links.some((link) => link.requirement_id === requirement.id)) {
      messages.push(message("requirementUncovered", { id: requirement.id }));
    }
    for (const criterion of requirement.acceptanceCriteria) {
      const covered = links.some(
        (link) =>
          link.requirement_id === requirement.id &&
          link.acceptance_criteria_id === criterion.id &&
          link.coverage === "complete" &&
          (link.relationship_type === "implements" || link.relationship_type === "validates"),
      );
      if (!covered) messages.push(message("criterionUncovered", { id: criterion.id }));
    }
  }
  return messages;
}

function cycleCount(tasks: readonly PlanTask[]): number {
  const edges = new Map(tasks.map((task) => [task.key, task.dependsOnKeys]));
  const state = new Map<string, "open" | "done">();
  let backEdges = 0;
  const visit = (taskKey: string) => {
    state.set(taskKey, "open");
    for (const next of edges.get(taskKey) ?? []) {
      if (!edges.has(next)) continue;
      if (state.get(next) === "open") backEdges += 1;
      else if (!state.has(next)) visit(next);
    }
    state.set(taskKey, "done");
  };
  for (const task of tasks) if (!state.has(task.key)) visit(task.key);
  return backEdges;
}

type Context = z.RefinementCtx;
const issue = (context: Context, text: string, path: (string | number)[] = []) =>
  context.addIssue({ code: "custom", message: text, path });

function checkPhasesAndTasks(plan: PlanDocumentJson, context: Context): PlanTask[] {
  const phaseKeys = new Set<string>();
  const versions = new Set<string>();
  const taskKeys = new Set<string>();
  const existing = new Set<string>();
  const allKeys = new Set(plan.phases.flatMap((phase) => phase.tasks.map((task) => task.key)));
  plan.phases.forEach((phase, index) => {
    const at = ["phases", index];
    if (phaseKeys.has(phase.key)) issue(context, message("phaseKeysDuplicate"), [...at, "key"]);
    phaseKeys.add(phase.key);
    if (phase.endDate < phase.startDate) issue(context, message("phaseDates"), [...at, "endDate"]);
    if (index > 0 && phase.startDate < plan.phases[index - 1].startDate) {
      issue(context, message("phaseOrder"), [...at, "startDate"]);
    }
    if (phase.release) {
      if (versions.has(phase.release.version)) issue(context, message("releaseDuplicate"), [...at, "release"]);
      versions.add(phase.release.version);
    }
    phase.tasks.forEach((task, taskIndex) => {
      const taskAt = [...at, "tasks", taskIndex];
      if (taskKeys.has(task.key)) issue(context, message("taskKeysDuplicate"), [...taskAt, "key"]);
      taskKeys.add(task.key);
      if (task.endDate < task.startDate || task.startDate < phase.startDate || task.endDate > phase.endDate) {
        issue(context, message("taskDates"), [...taskAt, "startDate"]);
      }
      if (task.existingTaskId) {
        if (existing.has(task.existingTaskId)) issue(context, message("existingTwice"), [...taskAt, "existingTaskId"]);
        existing.add(task.existingTaskId);
      }
      if (new Set(task.dependsOnKeys).size !== task.dependsOnKeys.length) {
        issue(context, message("dependenciesDuplicate"), [...taskAt, "dependsOnKeys"]);
      }
      for (const dependency of task.dependsOnKeys) {
        if (!allKeys.has(dependency)) issue(context, message("dependencyMissing"), [...taskAt, "dependsOnKeys"]);
      }
    });
  });
  return plan.phases.flatMap((phase) => phase.tasks);
}

function checkStructure(plan: PlanDocumentJson, context: Context): void {
  if (plan.deadline && plan.deadline < plan.phases[0].startDate)
    issue(context, message("deadlineBeforeStart"), ["deadline"]);
  const tasks = checkPhasesAndTasks(plan, context);
  for (const text of validateTraceability(plan.analysis, plan.id, tasks, plan.traceability, false)) {
    issue(context, text, ["traceability"]);
  }
  for (let index = cycleCount(tasks); index > 0; index -= 1) issue(context, message("cycle"), ["phases"]);
}

const READY_ANALYSIS = new Set(["ready_for_planning", "completed"]);

export const planStructureSchema = planShape.superRefine(checkStructure);

export const strictPlanSchema = planShape.superRefine((plan, context) => {
  checkStructure(plan, context);
  const lastEnd = plan.phases
    .map((phase) => phase.endDate)
    .sort()
    .at(-1);
  if (plan.deadline && lastEnd !== plan.deadline) issue(context, message("deadlineLastPhase"), ["deadline"]);
  if (!READY_ANALYSIS.has(plan.analysis.status ?? "")) issue(context, message("analysisNotReady"), ["analysis"]);
  const tasks = plan.phases.flatMap((phase) => phase.tasks);
  const complete = validateTraceability(plan.analysis, plan.id, tasks, plan.traceability, true);
  const structural = new Set(validateTraceability(plan.analysis, plan.id, tasks, plan.traceability, false));
  for (const text of complete.filter((entry) => !structural.has(entry))) issue(context, text, ["traceability"]);
});

/** The distinct messages of a failed check, in order. */
export function planIssueMessages(result: { success: boolean; error?: z.ZodError }): string[] {
  return result.success || !result.error ? [] : [...new Set(result.error.issues.map((entry) => entry.message))];
}

/** The distinct field paths of a failed check ("document" for the root). */
export function planIssueFields(error: z.ZodError): string {
  return [...new Set(error.issues.map((entry) => (entry.path.length ? entry.path.join(".") : "document")))].join(", ");
}
