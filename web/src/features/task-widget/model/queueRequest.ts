/** What a run request of the widget's queue needs, read from the project as this window sees it. */
export interface QueueRequestFacts {
  signedIn: boolean;
  projectName: string;
  localPath: string | null;
  queueRunning: boolean;
}

/**
 * Why a queue cannot be asked to run, as a text key with its values, or null:
 * it needs a signed-in person, the project's folder on this computer, and no
 * queue already running for the project (it takes one task at a time).
 */
export function queueRequestProblem(facts: QueueRequestFacts): { key: string; values?: { name: string } } | null {
  if (!facts.signedIn) return { key: "errors.accountUnavailable" };
  if (!facts.localPath?.trim()) return { key: "workspace.needLocalFolder", values: { name: facts.projectName } };
  if (facts.queueRunning) return { key: "workspace.queueAlreadyRunning", values: { name: facts.projectName } };
  return null;
}
