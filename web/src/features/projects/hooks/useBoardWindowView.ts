import { useCallback, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { planPhaseAnchor, queryForView, type ProjectView } from "../model/projectViews";

export interface BoardWindowView {
  view: ProjectView;
  select(view: ProjectView): void;
  openTask(taskId: string): void;
  openPlanPhase(phaseKey: string): void;
}

/**
 * The view of a project page inside a tear-off board window: the window's
 * address must stay its own, so the view is a choice of the page, starting
 * at the overview. The query follows the same rule as a switch by path.
 */
export function useBoardWindowView(): BoardWindowView {
  const [view, setView] = useState<ProjectView>("project");
  const navigate = useNavigate();
  const { search } = useLocation();
  // Only the query and the anchor change: the path names the window.
  const show = useCallback(
    (target: ProjectView, query: string, anchor = "") => {
      navigate({ search: query, hash: anchor }, { replace: true });
      setView(target);
    },
    [navigate],
  );
  const select = useCallback(
    (target: ProjectView) => show(target, queryForView(search, view, target)),
    [show, search, view],
  );
  // A task opened from the overview shows on the board, selected there.
  const openTask = useCallback(
    (taskId: string) => {
      const next = new URLSearchParams(search);
      next.set("task", taskId);
      show("kanban", "?" + next.toString());
    },
    [show, search],
  );
  const openPlanPhase = useCallback(
    (phaseKey: string) => show("plan", queryForView(search, view, "plan"), planPhaseAnchor(phaseKey)),
    [show, search, view],
  );
  return { view, select, openTask, openPlanPhase };
}
