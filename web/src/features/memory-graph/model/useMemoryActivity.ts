import { useEffect, useState } from "react";
import { createMemoryActivityChannel, type MemoryActivityState } from "@/features/autonomy";
import type { MemoryActivity } from "./graphPage";
import { loadMemoryActivity } from "./memoryRpc";

const LOAD_DELAY_MS = 100;
const IDLE: MemoryActivityState = { working: false, sourceIds: [] };

/**
 * What the persona is reading from the memory while it works, as the other
 * windows of this computer announce it: the sources' kinds and the relations
 * among them, read again 100 ms after the sources in use (or the graph's
 * revision) change.
 */
export function useMemoryActivity(accountId: string, userId: string, revision: number) {
  const [announced, setAnnounced] = useState<MemoryActivityState>(IDLE);
  const [answer, setAnswer] = useState<{ key: string; data: MemoryActivity } | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    setAnnounced(IDLE);
    if (!accountId || !userId) return;
    return createMemoryActivityChannel(accountId, userId, setAnnounced);
  }, [accountId, userId]);

  const ids = announced.working ? announced.sourceIds : [];
  const key = JSON.stringify([accountId, userId, revision, ids]);
  useEffect(() => {
    if (!ids.length) {
      setAnswer(null);
      setError(null);
      return;
    }
    const controller = new AbortController();
    const timer = setTimeout(() => {
      loadMemoryActivity(accountId, ids, controller.signal).then(
        (data) => {
          if (controller.signal.aborted) return;
          const inUse = new Set(ids);
          setAnswer({ key, data: { ...data, sourceIds: data.sourceIds.filter((id) => inUse.has(id)) } });
          setError(null);
        },
        (failure: unknown) =>
          !controller.signal.aborted && setError(failure instanceof Error ? failure.message : String(failure)),
      );
    }, LOAD_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
    // The key stands for the ids, the scope and the revision.
  }, [key]);

  return {
    working: announced.working,
    data: announced.working ? (answer?.data ?? null) : null,
    error: announced.working ? error : null,
  };
}
