const BRANCH_CHARACTERS = /^[A-Za-z0-9._/-]{1,200}$/;

/**
 * A merge target that git on every member's computer may receive: plain
 * branch names only, nothing that reads as an option, a full ref or a
 * remote-tracking name.
 */
export function isValidMergeTargetBranch(name: string): boolean {
  if (!BRANCH_CHARACTERS.test(name)) return false;
  if (name.startsWith("-") || name.startsWith("refs/") || name.startsWith("origin/")) return false;
  if (name === "HEAD" || name.includes("..") || name.endsWith(".")) return false;
  return name.split("/").every((part) => part !== "" && !part.startsWith(".") && !part.endsWith(".lock"));
}
