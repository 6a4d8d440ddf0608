import { useRef } from "react";
import type { BoardTask } from "../api";

/**
 * The editor's saves as undo steps: each goes from the task as it stood
 * before (when the editor opened, then as the last save left it) to the
 * task as stored after. `record` adds the step and answers the stored task.
 */
export function useEditStep(task: BoardTask, record: (before: BoardTask) => Promise<BoardTask | null>): () => void {
  const before = useRef<BoardTask>(structuredClone(task));
  return () =>
    void record(before.current).then(
      (after) => {
        if (after) before.current = after;
      },
      () => undefined,
    );
}
