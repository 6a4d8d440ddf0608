export type MergeOutcomeStatus = "merged" | "skipped" | "reverted" | "blocked" | "failed";
export type MergeQueueStatus = "queued" | "merging" | MergeOutcomeStatus;

export interface MergeQueueEntry {
  taskId: string;
  taskName: string;
  accountId: string;
  projectId: string;
  status: MergeQueueStatus;
  message: string | null;
  resolveConflict: (() => Promise<unknown>) | null;
}

export interface MergeJobResult {
  outcome: MergeOutcomeStatus;
  message?: string | null;
  resolveConflict?: (() => Promise<unknown>) | null;
}

type Listener = (entries: readonly MergeQueueEntry[]) => void;

// One merge at a time for the whole page: every git merge touches the same
// folders, and the board shows this list with each entry's state.
let entries: MergeQueueEntry[] = [];
let chain: Promise<unknown> = Promise.resolve();
const listeners = new Set<Listener>();

function publish(next: MergeQueueEntry[]): void {
  entries = next;
  for (const listener of listeners) listener(entries);
}

function update(taskId: string, fields: Partial<MergeQueueEntry>): void {
  publish(entries.map((entry) => (entry.taskId === taskId ? { ...entry, ...fields } : entry)));
}

export function mergeQueueEntries(): readonly MergeQueueEntry[] {
  return entries;
}

export function subscribeMergeQueue(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function isPendingMerge(entry: MergeQueueEntry): boolean {
  return entry.status === "queued" || entry.status === "merging";
}

/** Forgets the account's finished entries; pending ones stay. */
export function clearFinishedMerges(accountId: string): void {
  publish(entries.filter((entry) => entry.accountId !== accountId || isPendingMerge(entry)));
}

/** Queues a merge job behind the ones already queued; answers its result once it has run. */
export function enqueueMerge(
  entry: Omit<MergeQueueEntry, "status" | "message" | "resolveConflict">,
  job: () => Promise<MergeJobResult>,
): Promise<MergeJobResult> {
  publish([
    { ...entry, status: "queued", message: null, resolveConflict: null },
    ...entries.filter((other) => other.taskId !== entry.taskId),
  ]);
  const run = chain.then(async (): Promise<MergeJobResult> => {
    update(entry.taskId, { status: "merging" });
    try {
      const result = await job();
      update(entry.taskId, {
        status: result.outcome,
        message: result.message ?? null,
        resolveConflict: result.resolveConflict ?? null,
      });
      return result;
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      update(entry.taskId, { status: "failed", message });
      return { outcome: "failed", message };
    }
  });
  chain = run;
  return run;
}
