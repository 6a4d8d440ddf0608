// Other computers' runs for this account, shown as busy tasks here: the
// active requests, kept fresh by realtime changes and a slow poll.
import { setRemoteRunEntries, type RemoteRunEntry } from "@/features/agent-runtime";
import { loadRunnerLabels } from "@/features/runners";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";
import { settleAgentRunRequest } from "../requests/requestCalls";
import { isFinalRunStatus, parseAgentRunRequest, type AgentRunRequest } from "../requests/requestRows";
import { REQUEST_STALE_MS } from "../requests/watchRequest";
import { activeRunner, subscribeActiveRunner } from "../service/activeRunner";

export const OBSERVER_POLL_MS = 30_000;

export async function loadActiveAgentRunRequests(accountId: string): Promise<AgentRunRequest[]> {
  const { data, error } = await backendClient
    .from("agent_run_requests")
    .select("*, tasks(project_id)")
    .eq("account_id", accountId)
    .in("status", ["pending", "running"]);
  if (error) throw new Error(error.message || translate("runnerService.loadRunsFailed"));
  return ((data ?? []) as Array<Record<string, unknown>>).flatMap((row) => {
    const task = row.tasks as { project_id?: unknown } | null;
    const request = parseAgentRunRequest({ ...row, project_id: task?.project_id });
    return request && request.updated_at ? [request] : [];
  });
}

/** Feeds the agent runtime with the runs other computers do for the account; answers the stop. */
export function watchRemoteAgentRuns(accountId: string): () => void {
  const requests = new Map<string, AgentRunRequest>();
  const labels = new Map<string, string>();
  let stopped = false;
  let loading = false;
  let changedSinceLoad = false;

  const publish = async () => {
    const missing = [...new Set([...requests.values()].map((request) => request.runner_id))].filter(
      (id) => !labels.has(id),
    );
    if (missing.length > 0) {
      const found = await loadRunnerLabels(missing).catch(() => new Map<string, string>());
      for (const [id, label] of found) labels.set(id, label);
    }
    if (stopped) return;
    const own = activeRunner()?.runnerId ?? null;
    const now = Date.now();
    const entries: RemoteRunEntry[] = [...requests.values()]
      .filter((request) => request.runner_id !== own && request.project_id)
      .filter((request) => now - Date.parse(request.updated_at ?? "") < REQUEST_STALE_MS)
      .map((request) => ({
        requestId: request.id,
        projectId: request.project_id,
        taskId: request.task_id,
        requesterId: request.requested_by,
        runnerUserId: request.runner_user_id,
        runnerLabel: labels.get(request.runner_id) ?? translate("agentModels.remoteComputer"),
        status: request.status,
      }));
    setRemoteRunEntries(entries);
  };

  const load = async () => {
    if (loading || stopped) return;
    loading = true;
    changedSinceLoad = false;
    try {
      const loaded = await loadActiveAgentRunRequests(accountId);
      // A realtime change that arrived meanwhile is newer than this answer.
      if (changedSinceLoad || stopped) return;
      requests.clear();
      for (const request of loaded) requests.set(request.id, request);
      await publish();
    } catch {
      // The next poll tries again.
    } finally {
      loading = false;
    }
  };

  const onChange = (row: Record<string, unknown>) => {
    const known = typeof row.id === "string" ? requests.get(row.id) : undefined;
    const request = parseAgentRunRequest({ ...row, project_id: known?.project_id ?? row.project_id });
    if (!request || request.account_id !== accountId || !request.updated_at) return;
    changedSinceLoad = true;
    if (isFinalRunStatus(request.status)) requests.delete(request.id);
    else requests.set(request.id, request);
    if (!request.project_id) void load();
    else void publish();
  };

  const channel = subscribeCatchingUp(
    createUniqueChannel(`remote-agent-runs:${accountId}`, backendClient).on(
      "postgres_changes",
      { event: "*", schema: "public", table: "agent_run_requests", filter: `account_id=eq.${accountId}` },
      (change: { new?: Record<string, unknown> }) => onChange(change.new ?? {}),
    ),
    () => void load(),
  );
  const unsubscribe = subscribeActiveRunner(() => void publish());
  void load();
  const timer = setInterval(() => void load(), OBSERVER_POLL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
    unsubscribe();
    void backendClient.removeChannel(channel);
    setRemoteRunEntries([]);
  };
}

/**
 * The requester stops a run another computer does: the runner sees the
 * cancel and aborts, and the observer drops the entry with the change.
 */
export async function cancelRemoteRun(entry: RemoteRunEntry): Promise<void> {
  await settleAgentRunRequest(entry.requestId, "cancelled", null).catch(() => false);
}
