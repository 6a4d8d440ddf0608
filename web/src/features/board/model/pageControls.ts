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
}

export type ReportPageControls = (controls: PageControls | null) => void;
