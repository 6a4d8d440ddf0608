/** A project as the board's queue button sees it. */
export interface QueueProject {
  id: string;
  name: string;
  localPath: string | null;
  queueRunning: boolean;
  /** The user's tasks the queue would take today. */
  queuedCount: number;
}

/**
 * Which queues a press of the run button starts: every project with tasks
 * for the user that is not running yet; those without a folder on this
 * computer are named instead.
 */
export function queueStartPlan(projects: readonly QueueProject[]): {
  start: QueueProject[];
  missingFolder: QueueProject[];
} {
  const due = projects.filter((project) => project.queuedCount > 0 && !project.queueRunning);
  return {
    start: due.filter((project) => project.localPath?.trim()),
    missingFolder: due.filter((project) => !project.localPath?.trim()),
  };
}
