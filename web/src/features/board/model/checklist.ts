import type { ChecklistItem } from "@/features/tasks";

export function checklistCounts(items: readonly ChecklistItem[]): { checked: number; total: number } {
  return { checked: items.filter((item) => item.checked === true).length, total: items.length };
}

/** What saving a verification does, by what is checked and written. */
export type VerificationPlan =
  | { kind: "incomplete-with-notes"; columnId: string; notes: string }
  | { kind: "incomplete"; notes: string }
  | { kind: "approve"; notes: string }
  | { kind: "refused"; reasonKey: string };

export function verificationPlan(args: {
  items: readonly ChecklistItem[];
  notes: string;
  returnColumn: string;
  offeredColumns: readonly string[];
  canWriteComments: boolean;
}): VerificationPlan {
  const notes = args.notes.trim();
  const incomplete = args.items.some((item) => item.checked !== true);
  if (!incomplete) return { kind: "approve", notes };
  if (!notes) return { kind: "incomplete", notes };
  if (!args.offeredColumns.includes(args.returnColumn))
    return { kind: "refused", reasonKey: "checklist.returnColumnRequired" };
  if (!args.canWriteComments) return { kind: "refused", reasonKey: "checklist.commentPermission" };
  return { kind: "incomplete-with-notes", columnId: args.returnColumn, notes };
}
