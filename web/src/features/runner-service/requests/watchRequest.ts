// One watcher for every request row a page waits on: realtime updates of
// the row plus polling, reporting status changes until a final one. A row
// that looks stale is handed to the backend, which judges staleness by its
// own clock and fails it only when it really went unrefreshed.
import { backendClient, callOfficeRpc } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { isFinalRunStatus, requestStatusOf, type RequestStatus } from "./requestRows";

export const REQUEST_STALE_MS = 120_000;

export interface RequestWatch {
  table: string;
  channel: string;
  requestId: string;
  pollMs: number;
  /** The procedure that fails the request when the backend finds it stale. */
  failStaleRpc: string;
  /** Report "running" every time it is seen, not only when it changes. */
  repeatRunning?: boolean;
}

export type RequestChange = { status: RequestStatus; message: string | null };

export function watchRequestRow(watch: RequestWatch, onChange: (change: RequestChange) => void): () => void {
  let stopped = false;
  let last: RequestStatus = "pending";
  let polling = false;
  const report = (status: RequestStatus, message: string | null) => {
    if (stopped) return;
    if (isFinalRunStatus(status)) {
      stop();
      onChange({ status, message });
      return;
    }
    const repeated = watch.repeatRunning === true && status === "running";
    if (status === last && !repeated) return;
    last = status;
    onChange({ status, message });
  };
  const poll = async () => {
    if (stopped || polling) return;
    polling = true;
    try {
      const { data, error } = await backendClient
        .from(watch.table)
        .select("status, result_message, updated_at")
        .eq("id", watch.requestId)
        .maybeSingle();
      if (error || stopped) return;
      if (!data) return report("failed", null);
      const row = data as { status?: unknown; result_message?: unknown; updated_at?: unknown };
      const status = requestStatusOf(row.status);
      if (!status) return;
      const updated = Date.parse(typeof row.updated_at === "string" ? row.updated_at : "");
      if (!isFinalRunStatus(status) && Number.isFinite(updated) && Date.now() - updated > REQUEST_STALE_MS) {
        const failed = await callOfficeRpc<boolean>(watch.failStaleRpc, { p_request_id: watch.requestId }).catch(
          () => false,
        );
        if (failed) report("failed", null);
        return;
      }
      report(status, typeof row.result_message === "string" ? row.result_message : null);
    } finally {
      polling = false;
    }
  };
  const channel = subscribeCatchingUp(
    createUniqueChannel(`${watch.channel}${watch.requestId}`, backendClient).on(
      "postgres_changes",
      { event: "UPDATE", schema: "public", table: watch.table, filter: `id=eq.${watch.requestId}` },
      (change: { new?: Record<string, unknown> }) => {
        const status = requestStatusOf(change.new?.status);
        if (status) report(status, typeof change.new?.result_message === "string" ? change.new.result_message : null);
      },
    ),
    () => void poll(),
  );
  void poll();
  const timer = setInterval(() => void poll(), watch.pollMs);
  function stop() {
    if (stopped) return;
    stopped = true;
    clearInterval(timer);
    void backendClient.removeChannel(channel);
  }
  return stop;
}
