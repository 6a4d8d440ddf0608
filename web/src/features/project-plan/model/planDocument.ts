// The parts of a stored plan document the pages rely on, read defensively:
// a document written by an older or newer planner must not break a page.
import type { PlanDocument, PlanDocumentPhase, PlanDocumentTask } from "./planTypes";

type Json = Record<string, unknown>;

function objectsOf(value: unknown): Json[] {
  return Array.isArray(value) ? value.filter((item): item is Json => typeof item === "object" && item !== null) : [];
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function taskOf(item: Json): PlanDocumentTask {
  return {
    key: textOf(item.key),
    title: textOf(item.title),
    endDate: textOf(item.endDate),
    existingTaskId: textOf(item.existingTaskId) || null,
  };
}

function phaseOf(item: Json): PlanDocumentPhase {
  return {
    key: textOf(item.key),
    title: textOf(item.title),
    endDate: textOf(item.endDate),
    tasks: objectsOf(item.tasks).map(taskOf),
  };
}

export function readPlanDocument(stored: unknown): PlanDocument {
  const document = typeof stored === "object" && stored !== null ? (stored as Json) : {};
  return { phases: objectsOf(document.phases).map(phaseOf), deadline: textOf(document.deadline) || null };
}
