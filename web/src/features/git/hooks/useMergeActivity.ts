import { useSyncExternalStore } from "react";
import { mergeQueueEntries, subscribeMergeQueue, type MergeQueueEntry } from "../flows/mergeQueue";

/** The page's column merges, newest first, kept current. */
export function useMergeActivity(): readonly MergeQueueEntry[] {
  return useSyncExternalStore(subscribeMergeQueue, mergeQueueEntries);
}
