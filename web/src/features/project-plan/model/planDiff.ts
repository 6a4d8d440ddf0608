// What changed from one plan version to another, in reading order: the
// plan's own fields, the technical setup, phases, tasks, the analysis it
// rests on, the traceability and the order of phases and tasks.
import { canonicalJson } from "@/features/project-documents";

export type PlanChangeKind = "added" | "removed" | "modified";

export interface PlanChange {
  id: string;
  context: string[];
  field: string;
  before: unknown;
  after: unknown;
  kind: PlanChangeKind;
}

type Json = Record<string, unknown>;

const PLAN_FIELDS = ["objective", "deadline", "mode", "assumptions"] as const;
const PHASE_FIELDS = ["title", "goal", "startDate", "endDate", "acceptanceCriteria", "release"] as const;
const TASK_FIELDS = [
  "title",
  "description",
  "inputs",
  "deliverables",
  "startDate",
  "endDate",
  "acceptanceCriteria",
  "dependsOnKeys",
  "existingTaskId",
] as const;
const REQUIREMENT_FIELDS = ["text", "sectionId", "acceptanceCriteria"] as const;

const objects = (value: unknown): Json[] =>
  Array.isArray(value) ? value.filter((item): item is Json => typeof item === "object" && item !== null) : [];
const asObject = (value: unknown): Json => (typeof value === "object" && value !== null ? (value as Json) : {});
const same = (a: unknown, b: unknown) => canonicalJson(a ?? null) === canonicalJson(b ?? null);
const text = (value: unknown) => (typeof value === "string" ? value : "");

function kindOf(before: unknown, after: unknown): PlanChangeKind {
  if (before === undefined) return "added";
  if (after === undefined) return "removed";
  return "modified";
}

function byKey(items: Json[], key: string): Map<string, Json> {
  return new Map(items.map((item) => [text(item[key]), item]));
}

const union = (a: Iterable<string>, b: Iterable<string>) => [...new Set([...a, ...b])];
const pick = (item: Json | undefined, fields: readonly string[]) =>
  item === undefined ? undefined : Object.fromEntries(fields.map((field) => [field, item[field]]));

class Changes {
  readonly list: PlanChange[] = [];

  add(id: string, context: string[], field: string, before: unknown, after: unknown): void {
    if (!same(before, after)) this.list.push({ id, context, field, before, after, kind: kindOf(before, after) });
  }
}

function setupChanges(changes: Changes, before: Json, after: Json): void {
  const old = before.technicalSetup as Json | undefined;
  const next = after.technicalSetup as Json | undefined;
  if (!old || !next) return changes.add("technicalSetup", [], "technicalSetup", old, next);
  const oldChoices = byKey(objects(old.decisions), "field");
  const newChoices = byKey(objects(next.decisions), "field");
  for (const field of union(oldChoices.keys(), newChoices.keys())) {
    changes.add(`setup:${field}`, [], field, oldChoices.get(field), newChoices.get(field));
  }
  changes.add("setup:confirmed", [], "confirmed", old.confirmed, next.confirmed);
}

function phaseChanges(changes: Changes, oldPhases: Map<string, Json>, newPhases: Map<string, Json>): void {
  for (const key of union(oldPhases.keys(), newPhases.keys())) {
    const old = oldPhases.get(key);
    const next = newPhases.get(key);
    const context = [text((next ?? old)!.title)];
    if (!old || !next) {
      changes.add(`phase:${key}`, context, "phase", pick(old, PHASE_FIELDS), pick(next, PHASE_FIELDS));
      continue;
    }
    for (const field of PHASE_FIELDS) changes.add(`phase:${key}:${field}`, context, field, old[field], next[field]);
  }
}

function tasksOf(phases: Json[]): Map<string, { task: Json; phase: Json }> {
  return new Map(
    phases.flatMap((phase) => objects(phase.tasks).map((task) => [text(task.key), { task, phase }] as const)),
  );
}

function taskChanges(changes: Changes, before: Json[], after: Json[]): void {
  const oldTasks = tasksOf(before);
  const newTasks = tasksOf(after);
  for (const key of union(oldTasks.keys(), newTasks.keys())) {
    const old = oldTasks.get(key);
    const next = newTasks.get(key);
    const shown = (next ?? old)!;
    const context = [text(shown.phase.title), text(shown.task.title)];
    if (!old || !next) {
      changes.add(`task:${key}`, context, "task", old?.task, next?.task);
      continue;
    }
    if (text(old.phase.key) !== text(next.phase.key)) {
      changes.add(`task:${key}:phase`, context, "phase", text(old.phase.title), text(next.phase.title));
    }
    for (const field of TASK_FIELDS)
      changes.add(`task:${key}:${field}`, context, field, old.task[field], next.task[field]);
  }
}

function analysisChanges(changes: Changes, before: Json, after: Json): void {
  const oldRequirements = byKey(objects(asObject(before.analysis).requirements), "id");
  const newRequirements = byKey(objects(asObject(after.analysis).requirements), "id");
  for (const id of union(oldRequirements.keys(), newRequirements.keys())) {
    const old = oldRequirements.get(id);
    const next = newRequirements.get(id);
    const context = [text((next ?? old)!.text)];
    if (!old || !next) {
      changes.add(`requirement:${id}`, context, "requirement", old, next);
      continue;
    }
    for (const field of REQUIREMENT_FIELDS) {
      changes.add(`requirement:${id}:${field}`, context, field, old[field], next[field]);
    }
  }
  const oldSources = byKey(objects(asObject(before.analysis).sources), "id");
  const newSources = byKey(objects(asObject(after.analysis).sources), "id");
  for (const id of union(oldSources.keys(), newSources.keys())) {
    const shown = (newSources.get(id) ?? oldSources.get(id))!;
    changes.add(`source:${id}`, [text(shown.filename)], "source", oldSources.get(id), newSources.get(id));
  }
}

function orderChanges(changes: Changes, before: Json[], after: Json[]): void {
  const keys = (phases: Json[]) => phases.map((phase) => text(phase.key));
  changes.add("phaseOrder", [], "phaseOrder", keys(before), keys(after));
  const oldPhases = byKey(before, "key");
  for (const phase of after) {
    const old = oldPhases.get(text(phase.key));
    if (!old) continue;
    const oldKeys = objects(old.tasks).map((task) => text(task.key));
    const newKeys = objects(phase.tasks).map((task) => text(task.key));
    const sameKeys = oldKeys.length === newKeys.length && newKeys.every((key) => oldKeys.includes(key));
    if (sameKeys) changes.add(`taskOrder:${text(phase.key)}`, [text(phase.title)], "taskOrder", oldKeys, newKeys);
  }
}

/** The changes from `before` to `after`; none when the versions are alike. */
export function diffPlanVersions(before: unknown, after: unknown): PlanChange[] {
  const old = asObject(before);
  const next = asObject(after);
  const changes = new Changes();
  for (const field of PLAN_FIELDS) changes.add(field, [], field, old[field], next[field]);
  setupChanges(changes, old, next);
  const oldPhases = objects(old.phases);
  const newPhases = objects(next.phases);
  phaseChanges(changes, byKey(oldPhases, "key"), byKey(newPhases, "key"));
  taskChanges(changes, oldPhases, newPhases);
  analysisChanges(changes, old, next);
  changes.add("traceability", [], "traceability", old.traceability, next.traceability);
  orderChanges(changes, oldPhases, newPhases);
  return changes.list;
}
