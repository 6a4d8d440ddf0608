import { useCallback, useState } from "react";
import { useNewTaskAuthor, useNewTaskDialog } from "@/features/new-task";
import type { SavedTask } from "@/features/tasks";

/**
 * The board's quick new-task dialog: a task made there shows on the board at
 * once and is a step of the board's undo history; "advanced" hands it to the
 * full editor.
 */
export function useBoardNewTask(args: {
  accountId: string | null;
  /** The projects to choose among, on the workspace board. */
  projects?: ReadonlyArray<{ id: string; name: string }>;
  addCreated(task: SavedTask): unknown;
}) {
  const me = useNewTaskAuthor();
  const [fromWelcome, setFromWelcome] = useState(false);
  const [editing, setEditing] = useState<SavedTask | null>(null);
  const { openNewTask, dialog } = useNewTaskDialog({
    accountId: args.accountId,
    me,
    projects: args.projects,
    failureKey: fromWelcome ? "emptyProject.createFailed" : undefined,
    onCreated: args.addCreated,
    onAdvanced: setEditing,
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
    editing,
    closeEditor: () => setEditing(null),
    available: me !== null && args.accountId !== null,
  };
}
