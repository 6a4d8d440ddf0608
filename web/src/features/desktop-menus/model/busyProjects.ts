import { useMemo } from "react";
import { useAgentRuntime } from "@/features/agent-runtime";

/** What the tray needs of one of the agent runtime's per-project run records. */
export type BusyProjectRecord = {
  projectId: string;
  projectName: string | null;
  busy: boolean;
};

/** The agent runtime's projects of this window, as the tray reads them. */
export function useBusyProjectRecords(): readonly BusyProjectRecord[] {
  const snapshot = useAgentRuntime();
  return useMemo(
    () =>
      Object.values(snapshot.projects).map((state) => ({
        projectId: state.projectId,
        projectName: state.projectName || null,
        busy: state.busy,
      })),
    [snapshot],
  );
}
