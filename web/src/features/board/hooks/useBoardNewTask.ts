import { useCallback, useState } from "react";
import { useNewTaskAuthor, useNewTaskDialog, type NewTaskHandover } from "@/features/new-task";
import type { BoardColumnConfig, SavedTask } from "@/features/tasks";
import { enterNewTaskColumn } from "./useBoardActions";

/**
 * The board's quick new-task dialog: a task made there enters its column as a
 * move from no column (so the column's agent is queued, as for any other way
 * into it), shows on the board at once and is a step of the board's undo
 * history; "advanced" hands its draft to the full editor, which creates the
 * task when it is submitted.
 */
export function useBoardNewTask(args: {
  accountId: string | null;
  /** The projects to choose among, on the workspace board. */
  projects?: ReadonlyArray<{ id: string; name: string }>;
  config: BoardColumnConfig;
  addCreated(task: SavedTask): unknown;
}) {
  const me = useNewTaskAuthor();
  const [fromWelcome, setFromWelcome] = useState(false);
  const [handover, setHandover] = useState<NewTaskHandover | null>(null);
  const { openNewTask, dialog } = useNewTaskDialog({
    accountId: args.accountId,
    me,
    projects: args.projects,
    failureKey: fromWelcome ? "emptyProject.createFailed" : undefined,
    onCreated: args.addCreated,
    enterColumn: (task, column) =>
      args.accountId && task.project_id
        ? enterNewTaskColumn(
            { accountId: args.accountId, projectId: task.project_id, config: args.config },
            task,
            column,
          )
        : Promise.resolve(task),
    onAdvanced: setHandover,
  });
  /** Opens the dialog on a project (preselected when the board offers one) and a column (the first by default). */
  const open = useCallback(
    (projectId: string | null, options: { welcome?: boolean; column?: string } = {}) => {
      setFromWelcome(options.welcome ?? false);
      openNewTask({ projectId, column: options.column ?? null });
    },
    [openNewTask],
  );
  return {
    open,
    dialog,
    /** The draft the full editor is creating, if any. */
    handover,
    closeEditor: () => setHandover(null),
    available: me !== null && args.accountId !== null,
  };
}
