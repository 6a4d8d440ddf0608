import { useCallback, useState } from "react";
import { failureText, moveWithColumnAgent } from "@/features/board";
import { useNewTaskAuthor, useNewTaskDialog, type NewTaskHandover } from "@/features/new-task";
import type { BoardColumnConfig, SavedTask } from "@/features/tasks";
import { toast } from "@/features/toasts";

export interface ColumnEntryScope {
  accountId: string;
  projectId: string;
  config: BoardColumnConfig;
}

/**
 * A new task enters its column as a move from no column, so the column's
 * entry step (its agent queued) runs once. A failed move is told; the task
 * stays as created.
 */
export async function enterNewTaskColumn(scope: ColumnEntryScope, task: SavedTask, column: string): Promise<SavedTask> {
  if (!task.id) return task;
  try {
    const moved = await moveWithColumnAgent({ ...scope, taskId: task.id, fromColumn: null, toColumn: column });
    return { ...task, status: moved.board.column_id, sort_order: moved.board.sort_order };
  } catch (failure) {
    toast.error(failureText(failure, "tasks.saveColumnFailed"));
    return task;
  }
}

/**
 * The Gantt's quick new-task dialog: a new activity (or sub-activity) made
 * in the account's first column, entered into it, then handed to `onCreated`;
 * "advanced" hands the draft to the full editor instead.
 */
export function useGanttNewTask(args: {
  accountId: string | null;
  projectId: string;
  config: BoardColumnConfig;
  firstColumn: string | null;
  onCreated(task: SavedTask, subtask: boolean): void;
}) {
  const { accountId, projectId, config } = args;
  const me = useNewTaskAuthor();
  const [subtask, setSubtask] = useState(false);
  const [handover, setHandover] = useState<NewTaskHandover | null>(null);
  const { openNewTask, dialog } = useNewTaskDialog({
    accountId,
    me,
    onCreated: (task) => args.onCreated(task, subtask),
    enterColumn: (task, column) =>
      accountId ? enterNewTaskColumn({ accountId, projectId, config }, task, column) : Promise.resolve(task),
    onAdvanced: setHandover,
  });
  const { firstColumn } = args;
  const open = useCallback(
    (parentTaskId: string | null) => {
      setHandover(null);
      setSubtask(parentTaskId !== null);
      openNewTask({ projectId, parentTaskId, column: firstColumn });
    },
    [openNewTask, projectId, firstColumn],
  );
  return {
    open,
    dialog,
    /** The draft the full editor is creating, if any. */
    handover,
    closeEditor: () => setHandover(null),
  };
}
