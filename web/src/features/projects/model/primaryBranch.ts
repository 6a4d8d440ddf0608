import { isValidMergeTargetBranch } from "@/features/tasks";

/**
 * A primary branch git may receive as an argument: the rule of merge targets,
 * so nothing that reads as an option or a full ref. Empty stands for "main".
 */
export function isValidPrimaryBranch(branch: string): boolean {
  const trimmed = branch.trim();
  return trimmed === "" || isValidMergeTargetBranch(trimmed);
}
