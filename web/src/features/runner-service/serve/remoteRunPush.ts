// After a remote run's git finish its branch goes to origin, so that the
// requester can fetch it, and leaves this computer. A teammate's branch is
// scanned first: what looks like a credential never leaves.
import { gitBranchSnapshot, gitPushBranch } from "@/features/git";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { findingsLabel, scanBranchForSecrets } from "../secrets/secretScan";

export interface RemoteRunPushArgs {
  requestId: string;
  /** The requester is another member: scan before pushing. */
  isolated: boolean;
  projectName: string;
  taskId: string;
  baseBranch: string | null;
  saveAgentComment: (text: string) => Promise<unknown>;
  postAssistantMessage: (text: string) => Promise<unknown>;
}

type PushOutcome = { branch: string; error: string | null };

// The push that ended each remote run, kept until the run's summary takes it.
const pushOutcomes = new Map<string, PushOutcome>();

function errorText(failure: unknown): string {
  const message = failure instanceof Error ? failure.message.trim() : typeof failure === "string" ? failure.trim() : "";
  return message || translate("runnerService.pushFailed");
}

function outcomeMessage(outcome: PushOutcome): string {
  return outcome.error
    ? translate("agentModels.remotePushFailed", { branch: outcome.branch, error: outcome.error })
    : translate("agentModels.remotePushed", { branch: outcome.branch });
}

/** Why the branch must stay here, or null when it may be pushed. */
async function scanRefusal(args: RemoteRunPushArgs, folder: string, branch: string): Promise<string | null> {
  let snapshot;
  try {
    snapshot = await gitBranchSnapshot(folder, branch, args.baseBranch, args.taskId, { fetchRemote: false });
  } catch (failure) {
    return translate("agentModels.remotePushUnchecked", { error: errorText(failure) });
  }
  if (snapshot.error) return translate("agentModels.remotePushUnchecked", { error: snapshot.error });
  const scan = scanBranchForSecrets(snapshot);
  return scan.ok ? null : translate("agentModels.remotePushBlocked", { items: findingsLabel(scan.findings) });
}

async function pushed(folder: string, branch: string, isolated: boolean): Promise<string | null> {
  try {
    const answer = await gitPushBranch(folder, branch, { dropLocal: true, isolated });
    if (answer.localDropError) {
      toast.error(translate("agentModels.remoteLocalDropFailed", { branch, error: answer.localDropError }));
    }
    return null;
  } catch (failure) {
    return errorText(failure);
  }
}

export async function pushRemoteRunBranch(args: RemoteRunPushArgs, folder: string, branch: string): Promise<void> {
  const refusal = args.isolated ? await scanRefusal(args, folder, branch) : null;
  const error = refusal ?? (await pushed(folder, branch, args.isolated));
  const outcome = { branch, error };
  pushOutcomes.set(args.requestId, outcome);
  await args
    .saveAgentComment(translate(error ? "runnerService.sharedWorkFailed" : "runnerService.sharedWork"))
    .catch(() => undefined);
  await args.postAssistantMessage(outcomeMessage(outcome)).catch(() => undefined);
  if (error) toast.error(`${args.projectName}: ${error}`);
}

/** How the push that ended a remote run went: its summary and whether it failed; taken once, null when none happened. */
export function takePushOutcome(requestId: string): { message: string; failed: boolean } | null {
  const outcome = pushOutcomes.get(requestId);
  if (!outcome) return null;
  pushOutcomes.delete(requestId);
  return { message: outcomeMessage(outcome), failed: outcome.error !== null };
}
