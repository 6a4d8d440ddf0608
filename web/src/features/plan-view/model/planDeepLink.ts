// Where a link into the plan page points: "#plan-phase-<key>" names a phase,
// "?task=<key>" a task (which opens with its phase). Keys that the plan does
// not hold point nowhere.

export interface PlanLinkTarget {
  phaseKey: string;
  taskKey: string | null;
}

interface LinkedPhase {
  key: string;
  tasks: Array<{ key: string }>;
}

const PHASE_HASH = "#plan-phase-";

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export function planLinkTarget(hash: string, search: string, phases: readonly LinkedPhase[]): PlanLinkTarget | null {
  const taskKey = new URLSearchParams(search).get("task");
  if (taskKey) {
    const phase = phases.find((entry) => entry.tasks.some((task) => task.key === taskKey));
    return phase ? { phaseKey: phase.key, taskKey } : null;
  }
  if (!hash.startsWith(PHASE_HASH)) return null;
  const phaseKey = decoded(hash.slice(PHASE_HASH.length));
  return phases.some((phase) => phase.key === phaseKey) ? { phaseKey, taskKey: null } : null;
}

/** The element id of a phase's section and of a task's entry. */
export const phaseElementId = (key: string) => `plan-phase-${key}`;
export const taskElementId = (key: string) => `plan-task-${key}`;
