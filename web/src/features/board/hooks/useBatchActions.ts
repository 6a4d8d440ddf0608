import { useCallback, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import { askConfirmation } from "@/ui/confirm";
import { toast } from "@/features/toasts";
import type { BoardProject, BoardTask } from "../api";
import type { KanbanTask } from "../model/boardTasks";
import { batchCountLabel, familyOf, subtaskCount } from "../model/taskFamily";
import { cleanupPlan, runCleanup } from "./gitCleanup";
import { failureText } from "./useBoardActions";

const UNDO_TOAST_MS = 10_000;

/** A success toast with an undo action for ten seconds; a failing undo shows its own text. */
export function showUndoToast(text: string, undo: () => Promise<unknown>, failureKey: string): void {
  toast.success(text, {
    duration: UNDO_TOAST_MS,
    action: {
      label: translate("gantt.undo"),
      onClick: () => void undo().catch((failure: unknown) => toast.error(failureText(failure, failureKey))),
    },
  });
}

export interface BatchActionsArgs {
  canWrite: boolean;
  tasks: readonly KanbanTask[];
  allTasks: readonly BoardTask[];
  projects: readonly BoardProject[];
  selectedIds: readonly string[];
  clearSelection(): void;
  openTaskId: string | null;
  closeTask(): void;
  moveTasksToColumn(ids: readonly string[], column: string): Promise<string[]>;
  archiveTask(taskId: string): Promise<BoardTask[]>;
  restoreArchivedTask(family: readonly BoardTask[]): Promise<void>;
  deleteTask(taskId: string): Promise<BoardTask[]>;
  undoDelete(family: readonly BoardTask[]): Promise<void>;
}

/** Move, archive and delete of the selected cards, one task after the other. */
export function useBatchActions(args: BatchActionsArgs) {
  const [busy, setBusy] = useState(false);
  const t = translate;
  const run = useCallback(async (work: () => Promise<void>, failureKey: string) => {
    setBusy(true);
    try {
      await work();
    } catch (failure) {
      toast.error(failureText(failure, failureKey));
    } finally {
      setBusy(false);
    }
  }, []);
  const label = () => batchCountLabel(t, args.selectedIds.length, subtaskCount(args.selectedIds, args.allTasks));
  const closeIfSelected = () => {
    if (args.openTaskId && args.selectedIds.includes(args.openTaskId)) args.closeTask();
  };

  const moveSelected = (column: string) =>
    args.canWrite && args.selectedIds.length > 0
      ? run(async () => {
          await args.moveTasksToColumn(args.selectedIds, column);
          args.clearSelection();
        }, "kanban.moveManyFailed")
      : Promise.resolve();

  const archiveSelected = () => {
    if (!args.canWrite || args.selectedIds.length === 0) return Promise.resolve();
    const text = t("kanban.archivedLabel", { label: label() });
    return run(async () => {
      const archived: BoardTask[][] = [];
      try {
        for (const id of args.selectedIds) archived.push(await args.archiveTask(id));
      } finally {
        // The tasks already archived can be brought back even when a later one failed.
        if (archived.length > 0)
          showUndoToast(
            text,
            async () => {
              for (const family of archived) await args.restoreArchivedTask(family);
            },
            "tasks.undoArchiveFailed",
          );
      }
      closeIfSelected();
      args.clearSelection();
    }, "kanban.archiveManyFailed");
  };

  const deleteSelected = async () => {
    if (!args.canWrite || args.selectedIds.length === 0) return;
    const text = label();
    if (
      !(await askConfirmation(t("kanban.deleteSelected", { label: text }), {
        title: t("gantt.deleteTask"),
        confirmLabel: t("common.delete"),
      }))
    )
      return;
    const families = args.selectedIds.flatMap((id) => {
      const task = args.allTasks.find((entry) => entry.id === id);
      return task ? [familyOf(task, args.allTasks)] : [];
    });
    await run(async () => {
      await runCleanup(await cleanupPlan(families, args.projects));
      const deleted: BoardTask[][] = [];
      try {
        for (const family of families) deleted.push(await args.deleteTask(family[0].id));
      } finally {
        if (deleted.length > 0)
          showUndoToast(
            t("kanban.deletedLabel", { label: text }),
            async () => {
              for (const family of deleted) await args.undoDelete(family);
            },
            "tasks.undoDeleteFailed",
          );
      }
      closeIfSelected();
      args.clearSelection();
    }, "kanban.deleteManyFailed");
  };

  return { busy, moveSelected, archiveSelected, deleteSelected };
}
