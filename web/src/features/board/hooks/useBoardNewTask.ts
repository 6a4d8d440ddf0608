import { useCallback, useState } from "react";
import { useNewTaskAuthor, useNewTaskDialog, type NewTaskHandover } from "@/features/new-task";
import type { SavedTask } from "@/features/tasks";

/**
 * The board's quick new-task dialog: a task made there shows on the board at
 * once and is a step of the board's undo history; "advanced" hands its draft
 * to the full editor, which creates the task when it is submitted.
 */
export function useBoardNewTask(args: {
  accountId: string | null;
  /** The projects to choose among, on the workspace board. */
  projects?: ReadonlyArray<{ id: string; name: string }>;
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
    onAdvanced: setHandover,
  });
  const open = useCallback(
    (projectId: string | null, welcome = false) => {
      setFromWelcome(welcome);
      openNewTask({ projectId });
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
