import { useCallback, useState } from "react";
import { useSearchParams } from "react-router";
import { queryForView, type ProjectView } from "../model/projectViews";

export interface BoardWindowView {
  view: ProjectView;
  select(view: ProjectView): void;
  openTask(taskId: string): void;
}

/**
 * The view of a project page inside a tear-off board window: the window's
 * address must stay its own, so the view is a choice of the page, starting
 * at the overview. The query follows the same rule as a switch by path.
 */
export function useBoardWindowView(): BoardWindowView {
  const [view, setView] = useState<ProjectView>("project");
  const [, setParams] = useSearchParams();
  const select = useCallback(
    (target: ProjectView) => {
      setParams((current) => new URLSearchParams(queryForView(current.toString(), view, target)), { replace: true });
      setView(target);
    },
    [setParams, view],
  );
  // A task opened from the overview shows on the board, selected there.
  const openTask = useCallback(
    (taskId: string) => {
      setParams(
        (current) => {
          const next = new URLSearchParams(current);
          next.set("task", taskId);
          return next;
        },
        { replace: true },
      );
      setView("kanban");
    },
    [setParams],
  );
  return { view, select, openTask };
}
