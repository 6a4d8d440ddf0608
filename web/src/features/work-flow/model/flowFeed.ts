// From new records to cards in the queue. Records that need their task, chat
// or project wait up to 180 ms (at most 200 at once) and are read together;
// the persona's, the notifications and the requests go straight on. A record
// is handled once; a batch whose read fails is dropped.
import { recordEdges, recordId, type FlowContext, type FlowRecord } from "./flowEdges";
import type { FlowQueue } from "./flowQueue";

export const BATCH = { waitMs: 180, size: 200 } as const;

export type ReadContext = (records: readonly FlowRecord[]) => Promise<FlowContext>;

const needsRead = (record: FlowRecord) =>
  record.table.startsWith("task_") || record.table === "ai_messages" || record.table === "project_messages";

export function createFlowFeed(userId: string, queue: FlowQueue, read: ReadContext) {
  let batch: FlowRecord[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const bare: FlowContext = {
    userId,
    tasks: new Map(),
    chats: new Map(),
    projectMembers: new Map(),
    commentMentions: new Map(),
    columnRole: () => null,
  };

  const flush = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const records = batch;
    batch = [];
    if (!records.length) return;
    read(records).then(
      (context) => {
        if (!stopped) queue.add(records.flatMap((record) => recordEdges(record, context)));
      },
      () => undefined,
    );
  };

  return {
    push(record: FlowRecord) {
      const id = recordId(record);
      if (stopped || !id || !queue.claim(id)) return;
      if (!needsRead(record)) {
        queue.add(recordEdges(record, bare));
        return;
      }
      batch.push(record);
      if (batch.length >= BATCH.size) flush();
      else timer ??= setTimeout(flush, BATCH.waitMs);
    },
    /** Drops what waits for its read (the page was hidden). */
    drop() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      batch = [];
    },
    stop() {
      stopped = true;
      this.drop();
    },
  };
}
