import { agentErrorMessage } from "@/features/agents";
import { saveAgentTaskComment, saveTaskComment } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import { AUTONOMY_COMMENT_MAX } from "./schedulerConstants";
import { redactSecrets } from "./secretRedaction";

export type PhaseFailure = {
  accountId: string;
  projectId: string;
  taskId: string;
  agentId: string | null;
  phase: string;
  error: unknown;
};

/** The comment a failed phase leaves on its task, credentials redacted. */
export function phaseFailureText(phase: string, error: unknown): string {
  const reason = redactSecrets(agentErrorMessage(error, translate("autonomy.noErrorDetails")));
  const text = `${phase}${translate("autonomy.phaseNotCompleted")}\n\n${translate("autonomy.errorPrefix")}${reason}`;
  return text.slice(0, AUTONOMY_COMMENT_MAX);
}

/**
 * Posts the failure on the task in the agent's name; a phase that had no
 * agent (the backend refuses an agent comment without one) posts it as the
 * signed-in user, so the failure is never lost.
 */
export async function postPhaseFailureComment(failure: PhaseFailure): Promise<void> {
  const scope = { accountId: failure.accountId, projectId: failure.projectId, taskId: failure.taskId };
  const text = phaseFailureText(failure.phase, failure.error);
  if (failure.agentId) await saveAgentTaskComment(scope, failure.agentId, text);
  else await saveTaskComment(scope, text);
}
