import { runnerDisplayLabel, runnerProjectsAmong } from "@/features/runners";

type QueueRunnerEntry = {
  id: string;
  label: string;
  platform: string | null;
  owner_name?: string | null;
  project_ids: string[];
};

/** A computer the queue can start on, named as the button and the picker show it. */
export interface QueueCandidate {
  id: string;
  name: string;
  platform: string | null;
  projectIds: string[];
}

/** Why the remote queue button cannot start now: the text key of its tooltip. */
export type RemoteQueueBlock =
  "queue.noProject" | "queue.empty" | "queue.lookingDesktops" | "queue.openDesktop" | "queue.noComputerForProject";

export type RemoteQueueState =
  { kind: "blocked"; reason: RemoteQueueBlock } | { kind: "ready"; candidates: QueueCandidate[] };

/**
 * The queue started on another computer: it needs an account and projects,
 * a task in the queue, and an online runner that serves one of the
 * projects; each candidate keeps only the projects it serves.
 */
export function remoteQueueState(input: {
  accountId: string | null;
  projectIds: readonly string[];
  queuedCount: number;
  runners: readonly QueueRunnerEntry[];
  runnersLoading: boolean;
}): RemoteQueueState {
  if (!input.accountId || input.projectIds.length === 0) return { kind: "blocked", reason: "queue.noProject" };
  if (input.queuedCount === 0) return { kind: "blocked", reason: "queue.empty" };
  if (input.runners.length === 0)
    return { kind: "blocked", reason: input.runnersLoading ? "queue.lookingDesktops" : "queue.openDesktop" };
  const candidates = input.runners.flatMap((runner) => {
    const projectIds = runnerProjectsAmong(runner, input.projectIds);
    if (projectIds.length === 0) return [];
    return [{ id: runner.id, name: runnerDisplayLabel(runner, input.runners), platform: runner.platform, projectIds }];
  });
  if (candidates.length === 0) return { kind: "blocked", reason: "queue.noComputerForProject" };
  return { kind: "ready", candidates };
}
