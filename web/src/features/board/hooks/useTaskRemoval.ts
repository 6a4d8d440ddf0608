import { useTranslate } from "@/platform/i18n/locale";
import { toast } from "@/features/toasts";
import type { BoardProject, BoardTask } from "../api";
import { confirmTaskDelete } from "./gitCleanup";
import { failureText } from "./useBoardActions";
import { showUndoToast } from "./useBatchActions";

export interface TaskRemovalArgs {
  tasks: readonly BoardTask[];
  projects: readonly BoardProject[];
  archiveTask(taskId: string): Promise<BoardTask[]>;
  restoreArchivedTask(family: readonly BoardTask[]): Promise<void>;
  deleteTask(taskId: string): Promise<BoardTask[]>;
  undoDelete(family: readonly BoardTask[]): Promise<void>;
  /** Closes the task's panel once it is gone. */
  onGone(): void;
  /** The toasts' texts, when a view says it in its own words. */
  texts?: RemovalTexts;
}

export interface RemovalTexts {
  archived: string;
  archivedWithChildren: string;
  deleted: string;
  deletedWithChildren: string;
}

const BOARD_TEXTS: RemovalTexts = {
  archived: "tasks.archived",
  archivedWithChildren: "tasks.archivedWithChildren",
  deleted: "tasks.deleted",
  deletedWithChildren: "tasks.deletedWithChildren",
};

/** Archive and delete of one task with its subtasks, each with an undo toast. */
export function useTaskRemoval(args: TaskRemovalArgs) {
  const t = useTranslate();
  const texts = args.texts ?? BOARD_TEXTS;
  const countText = (family: readonly BoardTask[], one: string, many: string) =>
    family.length > 1 ? t(many, { count: family.length - 1 }) : t(one);

  const archive = async (task: BoardTask) => {
    try {
      const family = await args.archiveTask(task.id);
      args.onGone();
      showUndoToast(
        countText(family, texts.archived, texts.archivedWithChildren),
        () => args.restoreArchivedTask(family),
        "tasks.undoArchiveFailed",
      );
    } catch (failure) {
      toast.error(failureText(failure, "tasks.archiveFailed"));
    }
  };

  const remove = async (task: BoardTask) => {
    try {
      if (!(await confirmTaskDelete(task, args.tasks, args.projects))) return;
      const family = await args.deleteTask(task.id);
      args.onGone();
      showUndoToast(
        countText(family, texts.deleted, texts.deletedWithChildren),
        () => args.undoDelete(family),
        "tasks.undoDeleteFailed",
      );
    } catch (failure) {
      toast.error(failureText(failure, "tasks.deleteFailed"));
    }
  };

  return { archive, remove };
}
