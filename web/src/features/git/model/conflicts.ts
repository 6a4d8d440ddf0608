import { agentErrorMessage } from "@/features/agents";
import { translate } from "@/platform/i18n/translator";

/** The code the agent host puts on a failure that stopped at a merge conflict. */
export const MERGE_CONFLICT_CODE = "merge-conflict";

// git's own wording of a stopped merge. A bare "conflict" is not enough:
// a failed push "conflicting with the remote" or a task named "Conflitti"
// must not move tasks to the error column or start an agent on them.
const GIT_CONFLICT_MARKERS = [/CONFLICT \(/, /Automatic merge failed/i, /fix conflicts/i];

function hostCode(error: unknown): unknown {
  return error && typeof error === "object" && "code" in error ? (error as { code: unknown }).code : undefined;
}

export function isMergeConflictError(error: unknown): boolean {
  if (hostCode(error) === MERGE_CONFLICT_CODE) return true;
  const text = agentErrorMessage(error, "");
  return text !== "" && GIT_CONFLICT_MARKERS.some((marker) => marker.test(text));
}

export function conflictComment(target: string): string {
  return `C'è un conflitto Git verso \`${target}\`.`;
}

/** The instruction an agent gets to resolve a conflict of the task branch towards its target. */
export function mergeConflictMessage(target: string | null | undefined, source?: string | null): string {
  const destination = (target ?? "").trim() || translate("workspace.destBranch");
  const branch = (source ?? "").trim();
  const origin = branch ? translate("workspace.mergeConflictFrom", { branch }) : "";
  return [
    translate("workspace.mergeConflictFailed", { origin, destination }),
    translate("workspace.mergeConflictResolve", { destination }),
    translate("workspace.mergeConflictLeaveReady"),
  ].join(" ");
}
