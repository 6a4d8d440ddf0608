import { useCallback } from "react";
import { useSearchParams } from "react-router";

/**
 * The selected task, kept in the address ("task") so that it survives a
 * reload and follows the switch between the board and the Gantt view.
 */
export function useTaskParam(): [string | null, (taskId: string | null) => void] {
  return useReplacedParam("task");
}

/** A comment of the selected task to open its comments at (a notification's link names it). */
export function useCommentParam(): [string | null, (commentId: string | null) => void] {
  return useReplacedParam("comment");
}

function useReplacedParam(name: string): [string | null, (value: string | null) => void] {
  const [params, setParams] = useSearchParams();
  const set = useCallback(
    (value: string | null) =>
      setParams(
        (current) => {
          const next = new URLSearchParams(current);
          if (value) next.set(name, value);
          else next.delete(name);
          return next;
        },
        { replace: true },
      ),
    [setParams, name],
  );
  return [params.get(name), set];
}
