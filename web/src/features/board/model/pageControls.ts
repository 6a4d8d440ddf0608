import type { BoardTask } from "../api";

/** What a task view lets its page frame do: the frame's header and shortcuts act through these. */
export interface PageControls {
  canWrite: boolean;
  canUndo: boolean;
  canRedo: boolean;
  undo(): void;
  redo(): void;
  /** Null for a view without multi-select. */
  multiSelectActive: boolean | null;
  toggleMultiSelect(): void;
  /** Opens the view's quick new-task dialog; the task it makes joins the view's undo history. */
  createTask(): void;
  openTask(taskId: string): void;
  /** Every task the view holds. */
  tasks: readonly BoardTask[];
  /** True until the view's tasks are read. */
  loading: boolean;
  /** The tasks the view shows now, in the rows a CSV export writes. */
  csvRows: readonly BoardTask[];
}

export type ReportPageControls = (controls: PageControls | null) => void;
