// Editing a plan document into a new version: each operation returns a new
// document and leaves the one given as it was. Tasks and phases others
// depend on stay until those dependencies are gone, and a removed task takes
// its traceability links with it.
import { sameCanonical } from "@/features/project-documents";
import { translate } from "@/platform/i18n/translator";
import type { PlanDocumentJson } from "./planValidation";

export type EditablePlan = PlanDocumentJson;
export type EditablePhase = EditablePlan["phases"][number];
export type EditableTask = EditablePhase["tasks"][number];
export type EditableLink = EditablePlan["traceability"][number];

/** The lines of a text area, trimmed, empty ones dropped. */
export function linesOf(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter(Boolean);
}

const allTasks = (plan: EditablePlan) => plan.phases.flatMap((phase) => phase.tasks);

export function newPlanTask(phase: Pick<EditablePhase, "startDate" | "endDate">): EditableTask {
  return {
    key: `task_${crypto.randomUUID()}`,
    title: translate("projectPlan.newTask"),
    description: translate("projectPlan.newTask"),
    inputs: [],
    deliverables: [translate("projectPlan.newDeliverable")],
    startDate: phase.startDate,
    endDate: phase.endDate,
    acceptanceCriteria: [translate("projectPlan.newCriterion")],
    dependsOnKeys: [],
    existingTaskId: null,
  };
}

export function updatePlan(plan: EditablePlan, patch: Partial<EditablePlan>): EditablePlan {
  return { ...plan, ...patch };
}

export function updatePhase(plan: EditablePlan, phaseKey: string, patch: Partial<EditablePhase>): EditablePlan {
  return { ...plan, phases: plan.phases.map((phase) => (phase.key === phaseKey ? { ...phase, ...patch } : phase)) };
}

export function updateTask(plan: EditablePlan, taskKey: string, patch: Partial<EditableTask>): EditablePlan {
  return {
    ...plan,
    phases: plan.phases.map((phase) => ({
      ...phase,
      tasks: phase.tasks.map((task) => (task.key === taskKey ? { ...task, ...patch } : task)),
    })),
  };
}

export function addTask(plan: EditablePlan, phaseKey: string): EditablePlan {
  return {
    ...plan,
    phases: plan.phases.map((phase) =>
      phase.key === phaseKey ? { ...phase, tasks: [...phase.tasks, newPlanTask(phase)] } : phase,
    ),
  };
}

/** Keys of the tasks outside `keys` that depend on one of them. */
function dependentsOf(plan: EditablePlan, keys: ReadonlySet<string>): string[] {
  return allTasks(plan)
    .filter((task) => !keys.has(task.key) && task.dependsOnKeys.some((key) => keys.has(key)))
    .map((task) => task.key);
}

/** A task may go while its phase keeps another task and no other task depends on it. */
export function canRemoveTask(plan: EditablePlan, taskKey: string): boolean {
  const phase = plan.phases.find((candidate) => candidate.tasks.some((task) => task.key === taskKey));
  return !!phase && phase.tasks.length > 1 && dependentsOf(plan, new Set([taskKey])).length === 0;
}

function withoutTasks(plan: EditablePlan, keys: ReadonlySet<string>): EditablePlan {
  return {
    ...plan,
    phases: plan.phases.map((phase) => ({ ...phase, tasks: phase.tasks.filter((task) => !keys.has(task.key)) })),
    traceability: plan.traceability.filter((link) => !keys.has(link.task_id)),
  };
}

export function removeTask(plan: EditablePlan, taskKey: string): EditablePlan {
  return canRemoveTask(plan, taskKey) ? withoutTasks(plan, new Set([taskKey])) : plan;
}

/** A phase may go while the plan keeps another phase and no task of another phase depends on one of its tasks. */
export function canRemovePhase(plan: EditablePlan, phaseKey: string): boolean {
  const phase = plan.phases.find((candidate) => candidate.key === phaseKey);
  if (!phase || plan.phases.length < 2) return false;
  return dependentsOf(plan, new Set(phase.tasks.map((task) => task.key))).length === 0;
}

export function removePhase(plan: EditablePlan, phaseKey: string): EditablePlan {
  if (!canRemovePhase(plan, phaseKey)) return plan;
  const phase = plan.phases.find((candidate) => candidate.key === phaseKey)!;
  const removed = withoutTasks(plan, new Set(phase.tasks.map((task) => task.key)));
  return { ...removed, phases: removed.phases.filter((candidate) => candidate.key !== phaseKey) };
}

/** A new phase after the others, starting and ending where the latest one ends, with one new task. */
export function addPhase(plan: EditablePlan): EditablePlan {
  const end = plan.phases.reduce((latest, phase) => (phase.endDate > latest ? phase.endDate : latest), "");
  const dates = { startDate: end, endDate: end };
  const phase: EditablePhase = {
    key: `phase_${crypto.randomUUID()}`,
    title: translate("projectPlan.newPhase"),
    goal: translate("projectPlan.newPhase"),
    ...dates,
    acceptanceCriteria: [translate("projectPlan.newCriterion")],
    release: null,
    tasks: [newPlanTask(dates)],
  };
  return { ...plan, phases: [...plan.phases, phase] };
}

export interface AnalysisCriterionRef {
  requirementId: string;
  sectionId: string | null;
  criterionId: string;
  text: string;
}

/** Every criterion of the plan's analysis, with the requirement and section it belongs to. */
export function analysisCriteria(plan: EditablePlan): AnalysisCriterionRef[] {
  return plan.analysis.requirements.flatMap((requirement) =>
    requirement.acceptanceCriteria.map((criterion) => ({
      requirementId: requirement.id,
      sectionId: typeof requirement.sectionId === "string" ? requirement.sectionId : null,
      criterionId: criterion.id,
      text: typeof criterion.text === "string" ? criterion.text : criterion.id,
    })),
  );
}

/** Whether the task may be linked to the criterion: its requirement has a section and the pair is not linked yet. */
export function canLinkCriterion(plan: EditablePlan, taskKey: string, criterion: AnalysisCriterionRef): boolean {
  return (
    criterion.sectionId !== null &&
    !plan.traceability.some(
      (link) =>
        link.task_id === taskKey &&
        link.requirement_id === criterion.requirementId &&
        link.acceptance_criteria_id === criterion.criterionId,
    )
  );
}

export function addLink(plan: EditablePlan, taskKey: string, criterion: AnalysisCriterionRef): EditablePlan {
  if (!canLinkCriterion(plan, taskKey, criterion)) return plan;
  const link: EditableLink = {
    analysis_id: plan.analysis.id,
    work_plan_id: plan.id,
    section_id: criterion.sectionId!,
    requirement_id: criterion.requirementId,
    acceptance_criteria_id: criterion.criterionId,
    task_id: taskKey,
    relationship_type: "implements",
    coverage: "complete",
  };
  return { ...plan, traceability: [...plan.traceability, link] };
}

export function updateLink(plan: EditablePlan, index: number, patch: Partial<EditableLink>): EditablePlan {
  return { ...plan, traceability: plan.traceability.map((link, at) => (at === index ? { ...link, ...patch } : link)) };
}

export function removeLink(plan: EditablePlan, index: number): EditablePlan {
  return { ...plan, traceability: plan.traceability.filter((_, at) => at !== index) };
}

const same = sameCanonical;

function refuse(key: string, params?: Record<string, string>): never {
  throw new Error(translate(`projectPlan.${key}`, params));
}

/**
 * Refuses a new version that rewrites history: another analysis or an older
 * revision of it, a changed requirement no open task takes up, a verified
 * phase or a started (locked) task changed, or a started task's links.
 */
export function assertPlanRevisionAllowed(
  current: EditablePlan,
  proposed: EditablePlan,
  lockedKeys: ReadonlySet<string>,
  phaseStates: ReadonlyArray<{ phase_key: string; status: string }>,
): void {
  const revisionOf = (plan: EditablePlan) => Number((plan.analysis as { revision?: unknown }).revision ?? 0);
  if (proposed.analysis.id !== current.analysis.id || revisionOf(proposed) < revisionOf(current)) {
    refuse("revisionAnalysis");
  }
  const before = new Map(current.analysis.requirements.map((requirement) => [requirement.id, requirement]));
  for (const requirement of proposed.analysis.requirements) {
    if (same(before.get(requirement.id), requirement)) continue;
    const taken = proposed.traceability.some(
      (link) =>
        link.requirement_id === requirement.id &&
        (link.relationship_type === "implements" || link.relationship_type === "validates") &&
        !lockedKeys.has(link.task_id),
    );
    if (!taken) refuse("revisionRequirement");
  }
  const proposedPhases = new Map(proposed.phases.map((phase) => [phase.key, phase]));
  for (const state of phaseStates) {
    if (state.status !== "verified") continue;
    const phase = current.phases.find((candidate) => candidate.key === state.phase_key);
    if (phase && !same(phase, proposedPhases.get(phase.key))) refuse("revisionVerifiedPhase");
  }
  const proposedTasks = new Map(allTasks(proposed).map((task) => [task.key, task]));
  const linksOf = (plan: EditablePlan, key: string) => plan.traceability.filter((link) => link.task_id === key);
  for (const task of allTasks(current)) {
    if (!lockedKeys.has(task.key)) continue;
    if (!same(task, proposedTasks.get(task.key))) refuse("revisionLockedTask", { title: task.title });
    if (!same(linksOf(current, task.key), linksOf(proposed, task.key))) refuse("revisionLockedLinks");
  }
}

/** The plan tasks already started: those with a board task (linked or reused). */
export function lockedTaskKeys(
  plan: { phases: ReadonlyArray<{ tasks: ReadonlyArray<{ key: string; existingTaskId: string | null }> }> },
  links: ReadonlyArray<{ task_key: string; task_id: string | null }>,
): Set<string> {
  const linked = new Set(links.filter((link) => link.task_id).map((link) => link.task_key));
  const tasks = plan.phases.flatMap((phase) => phase.tasks);
  return new Set(tasks.filter((task) => linked.has(task.key) || task.existingTaskId).map((task) => task.key));
}
