// The analysis agent's job for the page: the agent chosen for the project
// (remembered on this computer), the job of the project with its progress,
// and starting or stopping it.
import { useCallback, useState } from "react";
import { cancelBackgroundJob, useBackgroundJob } from "@/features/document-runs";
import { analysisJobKey, startAnalysisJob, type AnalysisIntent } from "../api/analysisAgentRun";
import type { AnalysisRecord } from "../api/analysisStore";

const agentKey = (accountId: string | null, projectId: string) =>
  `plinthwick.analysisAgent.${accountId ?? "_"}.${projectId}`;

/** The analysis agent remembered for the project: the account's key first, then the account-less one. */
export function rememberedAnalysisAgent(accountId: string | null, projectId: string): string {
  try {
    return (
      localStorage.getItem(agentKey(accountId, projectId)) ?? localStorage.getItem(agentKey(null, projectId)) ?? ""
    );
  } catch {
    return "";
  }
}

export function useAnalysisJob(accountId: string | null, projectId: string) {
  const [agentId, setAgentId] = useState(() => rememberedAnalysisAgent(accountId, projectId));
  const key = accountId ? analysisJobKey(accountId, projectId) : null;
  const job = useBackgroundJob(key);
  const running = job?.status === "running";

  const chooseAgent = useCallback(
    (id: string) => {
      setAgentId(id);
      try {
        if (id) localStorage.setItem(agentKey(accountId, projectId), id);
        else localStorage.removeItem(agentKey(accountId, projectId));
      } catch {
        // The choice still holds for this page.
      }
    },
    [accountId, projectId],
  );

  const start = useCallback(
    (record: AnalysisRecord, folder: string, intent: AnalysisIntent) =>
      startAnalysisJob({ record, agentId, folder, intent }),
    [agentId],
  );

  const stop = useCallback(() => (key ? cancelBackgroundJob(key) : Promise.resolve()), [key]);

  return { agentId, chooseAgent, job, running, start, stop };
}
