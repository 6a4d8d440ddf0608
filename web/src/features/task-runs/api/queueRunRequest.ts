import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { watchDesktopQueueRun, type QueueRunStatus, type QueueRunWatchDeps } from "../model/queueRunWatch";
import { backendQueueRunWatch, requestDesktopQueueRun } from "./runBackend";

export type QueueRunner = { id: string; name: string; projectIds: readonly string[] };

/**
 * Asks a runner to start the queues of the projects it serves and waits for
 * its answer (or the time-out); the answer is shown and returned.
 */
export async function startQueueOnRunner(
  runner: QueueRunner,
  accountId: string,
  projectIds: readonly string[],
  watch: QueueRunWatchDeps = backendQueueRunWatch,
): Promise<QueueRunStatus | null> {
  const served = projectIds.filter((id) => runner.projectIds.includes(id));
  if (served.length === 0) return null;
  const name = runner.name;
  const loading = toast.loading(translate("queue.startingOn", { name }));
  let result: QueueRunStatus;
  try {
    const runId = await requestDesktopQueueRun(runner.id, accountId, served);
    result = await new Promise<QueueRunStatus>((resolve) => watchDesktopQueueRun(runId, resolve, watch));
  } catch (failure) {
    toast.dismiss(loading);
    toast.error((failure instanceof Error && failure.message) || translate("queue.startFailed"));
    return null;
  }
  toast.dismiss(loading);
  if (result.status === "accepted" || result.status === "running") {
    toast.success(
      result.message
        ? translate("queue.startedOnWith", { name, message: result.message })
        : translate("queue.startedOn", { name }),
    );
  } else {
    toast.error(result.message || translate("queue.startFailedOn", { name }));
  }
  return result;
}
