// Queue runs a teammate asks this computer for are served by the project
// queue of this computer, which registers its handler here. Without one, a
// request is refused with a clear text rather than left waiting.
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

export interface QueueRunRow {
  id: string;
  runner_id: string;
  account_id?: unknown;
  project_ids?: unknown;
  status: string;
  message?: unknown;
  requested_by?: unknown;
}

export interface QueueRunServing {
  /** Set when the request may not run here; the handler settles it failed with this text. */
  refused: string | null;
  requesterName: string;
  runnerId: string;
  userId: string;
  localPathFor: (projectId: string) => string | null;
}

/** Serves one queue run; answers a function that interrupts the queues it started, or nothing. */
export type QueueRunHandler = (run: QueueRunRow, serving: QueueRunServing) => Promise<(() => void) | void>;

let registered: QueueRunHandler | null = null;

export function registerQueueRunHandler(handler: QueueRunHandler): () => void {
  registered = handler;
  return () => {
    if (registered === handler) registered = null;
  };
}

function settleFailed(runId: string, message: string) {
  return callOfficeRpc("settle_desktop_queue_run", { p_run_id: runId, p_status: "failed", p_message: message }).catch(
    () => undefined,
  );
}

export async function queueRunHandler(run: QueueRunRow, serving: QueueRunServing): Promise<(() => void) | void> {
  if (serving.refused) return void (await settleFailed(run.id, serving.refused));
  if (!registered) return void (await settleFailed(run.id, translate("runnerService.noTaskRun")));
  return registered(run, serving);
}
