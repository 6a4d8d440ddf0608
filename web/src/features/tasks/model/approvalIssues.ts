import type { ChecklistItem } from "./types";

/** Translation keys of what a task lacks before it can be sent for approval. */
export function taskApprovalIssues(task: {
  description?: string | null;
  review_checklist?: readonly ChecklistItem[] | null;
}): string[] {
  const issues: string[] = [];
  if (!task.description?.trim()) issues.push("taskApproval.needDescription");
  const checklist = task.review_checklist ?? [];
  if (checklist.length === 0) issues.push("taskApproval.needCriteria");
  else if (checklist.some((item) => !item.text?.trim())) issues.push("taskApproval.emptyCriteria");
  return issues;
}
