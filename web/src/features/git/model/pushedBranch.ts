import { isValidMergeTargetBranch } from "@/features/tasks";

// How a remote run reports the branch it pushed, in each language the run may answer in.
const PUSHED_BRANCH_PATTERNS = [
  /^Branch `([^`]*)` pushato su origin/,
  /^Branch `([^`]*)` pushed to origin/,
  /^Branche `([^`]*)` poussée sur origin/,
  /^Branch `([^`]*)` nach origin gepusht/,
  /^Rama `([^`]*)` enviada a origin/,
];

/**
 * The branch a remote run's result says it pushed. The text comes from
 * another computer's agent, so a name that is not a plain branch name is
 * not taken: it would be pulled into this computer's folder.
 */
export function parsePushedBranch(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  for (const pattern of PUSHED_BRANCH_PATTERNS) {
    const branch = pattern.exec(trimmed)?.[1]?.trim();
    if (branch) return isValidMergeTargetBranch(branch) ? branch : null;
  }
  return null;
}
