import { useEffect, useMemo, useRef } from "react";
import type { ReportPageControls } from "../model/pageControls";

interface ControlState {
  canWrite: boolean;
  canUndo: boolean;
  canRedo: boolean;
  multiSelectActive: boolean | null;
}

interface ControlActions {
  undo(): void;
  redo(): void;
  toggleMultiSelect?(): void;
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
    }),
    [],
  );
  const { canWrite, canUndo, canRedo, multiSelectActive } = state;
  useEffect(() => {
    report?.({ canWrite, canUndo, canRedo, multiSelectActive, ...stable });
  }, [report, canWrite, canUndo, canRedo, multiSelectActive, stable]);
  useEffect(() => (report ? () => report(null) : undefined), [report]);
}
