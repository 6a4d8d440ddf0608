import { useEffect, useState } from "react";
import { readTaskPrereview, type PrereviewRow } from "../api/approvalWrites";

export const PREREVIEW_POLL_MS = 1500;

/** The pre-review of a task, read again every 1.5 seconds while it runs or while reading it fails. */
export function usePrereview(taskId: string | null): PrereviewRow | null {
  const [row, setRow] = useState<PrereviewRow | null>(null);
  useEffect(() => {
    setRow(null);
    if (!taskId) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const read = async () => {
      let again: boolean;
      try {
        const found = await readTaskPrereview(taskId);
        if (!live) return;
        setRow(found);
        again = found?.status === "running";
      } catch {
        again = true;
      }
      if (live && again) timer = setTimeout(() => void read(), PREREVIEW_POLL_MS);
    };
    void read();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [taskId]);
  return row;
}
