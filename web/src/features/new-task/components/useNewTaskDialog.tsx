import { useCallback, useState, type ReactNode } from "react";
import { NewTaskDialog, type NewTaskDialogProps, type NewTaskSeed } from "./NewTaskDialog";

type HostProps = Omit<NewTaskDialogProps, "open" | "onOpenChange" | "seed" | "accountId" | "me"> & {
  accountId: string | null;
  me: NewTaskDialogProps["me"] | null;
};

/**
 * The new task dialog as a page mounts it: `openNewTask` opens it with a
 * seed (project, column, parent), and `dialog` is the element to render
 * (nothing until someone is signed in to an account).
 */
export function useNewTaskDialog(props: HostProps): { openNewTask(seed?: NewTaskSeed): void; dialog: ReactNode } {
  const [seed, setSeed] = useState<NewTaskSeed | null>(null);
  const openNewTask = useCallback((next: NewTaskSeed = {}) => setSeed(next), []);
  const { accountId, me } = props;
  const dialog =
    accountId && me ? (
      <NewTaskDialog
        {...props}
        accountId={accountId}
        me={me}
        open={seed !== null}
        seed={seed ?? {}}
        onOpenChange={(open) => {
          if (!open) setSeed(null);
        }}
      />
    ) : null;
  return { openNewTask, dialog };
}
