// Between windows of this computer: the answer a job is writing, and the
// memory sources the persona is reading while it works.
import { z } from "zod";

export const MEMORY_ACTIVITY_STALE_MS = 30_000;
const MEMORY_ACTIVITY_REPEAT_MS = 10_000;
const MEMORY_READER_CHECK_MS = 5_000;
const MEMORY_SOURCE_LIMIT = 200;

const answerChannelName = (accountId: string, jobId: string) => `tobbin-answer:${accountId}:${jobId}`;
const memoryChannelName = (accountId: string, userId: string) => `tobbin-memory:${accountId}:${userId}`;

export type TextChannel = { send(text: string): void; close(): void };

export function openAnswerChannel(accountId: string, jobId: string): TextChannel {
  const channel = new BroadcastChannel(answerChannelName(accountId, jobId));
  return { send: (text) => channel.postMessage(text), close: () => channel.close() };
}

/** Calls `onText` with each partial answer of the job (empty: reset); answers the unsubscribe. */
export function subscribeTobbinAnswer(accountId: string, jobId: string, onText: (text: string) => void): () => void {
  const channel = new BroadcastChannel(answerChannelName(accountId, jobId));
  channel.onmessage = (message: MessageEvent) => {
    if (typeof message.data === "string") onText(message.data);
  };
  return () => channel.close();
}

const sourceIds = z.array(z.string()).max(MEMORY_SOURCE_LIMIT);
export const memoryActivityMessageSchema = z.union([
  z.object({ type: z.literal("working"), runId: z.string().min(1), sourceIds, at: z.number().finite() }),
  z.object({ type: z.literal("finished"), runId: z.string().min(1) }),
]);
type WorkingMessage = Extract<z.infer<typeof memoryActivityMessageSchema>, { type: "working" }>;

/** Ids in order of last use: a repeated id moves to the end; beyond `limit` the oldest go. */
export function lastUsed(ids: Iterable<string>, limit: number): string[] {
  const kept = new Set<string>();
  for (const id of ids) {
    kept.delete(id);
    kept.add(id);
  }
  return [...kept].slice(-limit);
}

export type MemoryActivityWriter = { read(sourceIds: readonly string[]): void; close(): void };

export function openMemoryActivityWriter(accountId: string, userId: string): MemoryActivityWriter {
  const channel = new BroadcastChannel(memoryChannelName(accountId, userId));
  const runId = crypto.randomUUID();
  let read: string[] = [];
  const working = () =>
    channel.postMessage({ type: "working", runId, sourceIds: read, at: Date.now() } satisfies WorkingMessage);
  channel.onmessage = (message: MessageEvent) => {
    if ((message.data as { type?: unknown } | null)?.type === "snapshot") working();
  };
  working();
  const timer = setInterval(working, MEMORY_ACTIVITY_REPEAT_MS);
  return {
    read(ids) {
      read = lastUsed([...read, ...ids], MEMORY_SOURCE_LIMIT);
      working();
    },
    close() {
      clearInterval(timer);
      channel.postMessage({ type: "finished", runId });
      channel.close();
    },
  };
}

export type MemoryActivityState = { working: boolean; sourceIds: string[] };

/** Follows what the persona reads in every window; `onState` hears of changes. Answers the unsubscribe. */
export function createMemoryActivityChannel(
  accountId: string,
  userId: string,
  onState: (state: MemoryActivityState) => void,
): () => void {
  const channel = new BroadcastChannel(memoryChannelName(accountId, userId));
  const runs = new Map<string, WorkingMessage>();
  let last: string[] = [];
  const evaluate = () => {
    const now = Date.now();
    for (const [runId, message] of runs) if (now - message.at > MEMORY_ACTIVITY_STALE_MS) runs.delete(runId);
    const ids = lastUsed(
      [...runs.values()].flatMap((message) => message.sourceIds),
      MEMORY_SOURCE_LIMIT,
    );
    const changed = ids.length !== last.length || ids.some((id, index) => id !== last[index]);
    last = ids;
    if (runs.size > 0 || changed) onState({ working: runs.size > 0, sourceIds: ids });
  };
  channel.onmessage = (event: MessageEvent) => {
    const parsed = memoryActivityMessageSchema.safeParse(event.data);
    if (!parsed.success) return;
    const message = parsed.data;
    if (message.type === "finished") runs.delete(message.runId);
    else if (Date.now() - message.at <= MEMORY_ACTIVITY_STALE_MS) runs.set(message.runId, message);
    evaluate();
  };
  const timer = setInterval(evaluate, MEMORY_READER_CHECK_MS);
  channel.postMessage({ type: "snapshot" });
  return () => {
    clearInterval(timer);
    channel.close();
  };
}
