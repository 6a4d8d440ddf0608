import { useCallback, useState } from "react";
import { enterNewTaskColumn } from "@/features/board";
import { useNewTaskAuthor, useNewTaskDialog, type NewTaskHandover } from "@/features/new-task";
import type { BoardColumnConfig, SavedTask } from "@/features/tasks";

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
