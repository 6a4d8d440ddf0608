import { useEffect, useMemo, useRef } from "react";
import type { PageControls, ReportPageControls } from "../model/pageControls";

type ControlState = Pick<
  PageControls,
  "canWrite" | "canUndo" | "canRedo" | "multiSelectActive" | "tasks" | "loading" | "csvRows"
>;

interface ControlActions {
  undo(): void;
  redo(): void;
  toggleMultiSelect?(): void;
  createTask(): void;
  openTask(taskId: string): void;
}

/** Tells the page frame what this view can do; the actions stay the same functions so a report only changes with the state. */
export function useReportPageControls(
  report: ReportPageControls | undefined,
  state: ControlState,
  actions: ControlActions,
) {
  const latest = useRef(actions);
  latest.current = actions;
  const stable = useMemo<Required<ControlActions>>(
    () => ({
      undo: () => latest.current.undo(),
      redo: () => latest.current.redo(),
      toggleMultiSelect: () => latest.current.toggleMultiSelect?.(),
      createTask: () => latest.current.createTask(),
      openTask: (taskId) => latest.current.openTask(taskId),
    }),
    [],
  );
  const { canWrite, canUndo, canRedo, multiSelectActive, tasks, loading, csvRows } = state;
  useEffect(() => {
    report?.({ canWrite, canUndo, canRedo, multiSelectActive, tasks, loading, csvRows, ...stable });
  }, [report, canWrite, canUndo, canRedo, multiSelectActive, tasks, loading, csvRows, stable]);
  useEffect(() => (report ? () => report(null) : undefined), [report]);
}
