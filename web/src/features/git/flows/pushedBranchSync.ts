import { agentErrorMessage } from "@/features/agents";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { gitSyncPushedTaskBranch } from "../api";
import { parsePushedBranch } from "../model/pushedBranch";

/**
 * Brings the branch a remote run reports as pushed into this computer's
 * folder. Answers the branch taken, or null when the text names none that
 * may be pulled.
 */
export async function syncReportedPushedBranch(
  resultText: string,
  folder: string,
  taskId: string,
): Promise<string | null> {
  const branch = parsePushedBranch(resultText);
  if (!branch || !folder.trim()) return null;
  try {
    const sync = await gitSyncPushedTaskBranch(folder.trim(), branch, taskId);
    if (!sync.pulled && sync.reason === "dirty") toast.info(translate("agentModels.remotePullDirty", { branch }));
  } catch (error) {
    const reason = agentErrorMessage(error, translate("agentModels.remotePushFailedShort"));
    toast.error(translate("agentModels.remotePullFailed", { branch, error: reason }));
  }
  return branch;
}
