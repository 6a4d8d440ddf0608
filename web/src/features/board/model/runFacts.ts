import type { ActivityStep } from "@/features/agents";

/** What the board shows of the agents' runs on this computer. */
export interface BoardRunFacts {
  running: ReadonlySet<string>;
  queued: ReadonlySet<string>;
  /** Task id -> when its run started (ms since the epoch). */
  startedAt: Readonly<Record<string, number>>;
  reasoning: Readonly<Record<string, readonly ActivityStep[]>>;
}

export const NO_RUNS: BoardRunFacts = { running: new Set(), queued: new Set(), startedAt: {}, reasoning: {} };

interface ProjectRuns {
  runningTaskIds: readonly string[];
  queuedTaskIds: readonly string[];
  startedAtByTaskId: Readonly<Record<string, number>>;
  thoughtsByTaskId: Readonly<Record<string, readonly ActivityStep[]>>;
}

/** The runs of every project put together; a task that runs is not also shown as queued. */
export function boardRunFacts(projects: Readonly<Record<string, ProjectRuns>>): BoardRunFacts {
  const all = Object.values(projects);
  if (all.length === 0) return NO_RUNS;
  const running = new Set(all.flatMap((project) => project.runningTaskIds));
  return {
    running,
    queued: new Set(all.flatMap((project) => project.queuedTaskIds).filter((id) => !running.has(id))),
    startedAt: Object.assign({}, ...all.map((project) => project.startedAtByTaskId)),
    reasoning: Object.assign({}, ...all.map((project) => project.thoughtsByTaskId)),
  };
}
