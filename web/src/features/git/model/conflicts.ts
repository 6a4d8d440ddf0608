import { agentErrorMessage } from "@/features/agents";
import { translate } from "@/platform/i18n/translator";

/** The code the agent host puts on a failure that stopped at a merge conflict. */
export const MERGE_CONFLICT_CODE = "merge-conflict";

/** The wordings of a merge stopped by conflicts, tried in this order. */
export const MERGE_CONFLICT_PATTERNS: readonly RegExp[] = [
  /\bCONFLICT\b/i,
  /merge conflict/i,
  /fix conflicts/i,
  /Automatic merge failed/i,
  /\bConflitti\b/,
];

// Branch names and paths are names, not words: a failure that names
// `feature/conflict-notes-1a2b3c4d` is not a conflict for that.
const NAMES = /`[^`]*`|\S*\/\S*/g;

function hostCode(error: unknown): unknown {
  return error && typeof error === "object" && "code" in error ? (error as { code: unknown }).code : undefined;
}

export function isMergeConflictError(error: unknown): boolean {
  if (hostCode(error) === MERGE_CONFLICT_CODE) return true;
  const text = agentErrorMessage(error, "").replace(NAMES, " ");
  return text.trim() !== "" && MERGE_CONFLICT_PATTERNS.some((pattern) => pattern.test(text));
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
