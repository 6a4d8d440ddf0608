import { useCallback, useEffect } from "react";
import { useSearchParams } from "react-router";
import type { TaskGitActionsProps } from "@/features/git";
import { isDesktopApp } from "@/platform/shell/desktop";

// The address parameter by which a link asks the selected task's changes to open once.
const CHANGES_PARAM = "changes";

/** The project page of the task, asked to open the task's changes. */
export function taskChangesPath(projectId: string, taskId: string): string {
  return `/projects/${encodeURIComponent(projectId)}?task=${encodeURIComponent(taskId)}&${CHANGES_PARAM}=1`;
}

type PanelGit = Omit<TaskGitActionsProps, "task">;

/**
 * The selected task's git buttons, opening its changes when the address asks
 * for them ("changes=1", as the compact widget's link does); the parameter is
 * dropped once handled, and at once where no diff can be shown (a browser, a
 * project without git or without its folder here, no task), so it does not
 * linger.
 */
export function useRequestedChanges(git: PanelGit | null, taskSelected: boolean): PanelGit | null {
  const [params, setParams] = useSearchParams();
  const asked = params.get(CHANGES_PARAM) === "1";
  const handled = useCallback(
    () =>
      setParams(
        (current) => {
          const next = new URLSearchParams(current);
          next.delete(CHANGES_PARAM);
          return next;
        },
        { replace: true },
      ),
    [setParams],
  );
  const showable = git !== null && isDesktopApp();
  // Without a task in the address (one not on this board is dropped from it)
  // the request would wait for whichever task is picked next.
  const taskAsked = params.has("task");
  useEffect(() => {
    if (asked && (!taskAsked || (taskSelected && !showable))) handled();
  }, [asked, taskAsked, taskSelected, showable, handled]);
  if (!git || !asked) return git;
  return { ...git, autoOpenChanges: true, onAutoOpenChangesHandled: handled };
}
