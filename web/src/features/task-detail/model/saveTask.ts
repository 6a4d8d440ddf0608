import { normalizeColumnKey } from "@/features/tasks";
import type { TaskFormValues } from "./taskForm";

/** The writes a save is made of, handed in by the editor so the order can be checked alone. */
export interface TaskSaveSteps {
  /** Everything but the status: fields, dependencies, people, agents. */
  saveFields(values: TaskFormValues): Promise<void>;
  /** The column's entry step (permission check, a merge with its question); false ends the save. */
  enterColumn(fromColumn: string, toColumn: string, values: TaskFormValues): Promise<boolean>;
  saveStatus(toColumn: string, values: TaskFormValues): Promise<void>;
  /** The approval decision the review panel holds; a failure fails the save. */
  submitApproval(): Promise<void>;
  saveTags(tagIds: readonly string[]): Promise<void>;
  afterMoved(fromColumn: string, toColumn: string): Promise<void>;
  /** A failure that does not stop the save: its translation key. */
  warn(key: string): void;
}

export type SaveOutcome = "saved" | "stopped";

/**
 * Saves an edited task. The fields go first, so a refused save can never
 * leave a merge done with the status unsaved; only then does the new
 * column's entry step run, and the status is written after it allowed the
 * move. Tags and the column's follow-up are reported and do not undo the save.
 */
export async function saveEditedTask(
  fromColumn: string,
  values: TaskFormValues,
  steps: TaskSaveSteps,
): Promise<SaveOutcome> {
  const toColumn = normalizeColumnKey(values.status);
  const moves = toColumn !== normalizeColumnKey(fromColumn);
  await steps.saveFields(values);
  if (moves) {
    if (!(await steps.enterColumn(fromColumn, toColumn, values))) return "stopped";
    await steps.saveStatus(toColumn, values);
  }
  await steps.submitApproval();
  try {
    await steps.saveTags(values.tag_ids);
  } catch {
    steps.warn("tasks.saveTagsFailed");
  }
  if (moves) {
    try {
      await steps.afterMoved(fromColumn, toColumn);
    } catch {
      steps.warn("tasks.saveColumnFailed");
    }
  }
  return "saved";
}
