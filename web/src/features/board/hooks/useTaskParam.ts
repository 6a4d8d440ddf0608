import { useCallback } from "react";
import { useSearchParams } from "react-router";

/**
 * The selected task, kept in the address ("task") so that it survives a
 * reload and follows the switch between the board and the Gantt view.
 */
export function useTaskParam(): [string | null, (taskId: string | null) => void] {
  const [params, setParams] = useSearchParams();
  const select = useCallback(
    (taskId: string | null) =>
      setParams(
        (current) => {
          const next = new URLSearchParams(current);
          if (taskId) next.set("task", taskId);
          else next.delete("task");
          return next;
        },
        { replace: true },
      ),
    [setParams],
  );
  return [params.get("task"), select];
}
