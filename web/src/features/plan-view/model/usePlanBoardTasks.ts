// The project's board tasks as the plan's progress reads them, with the
// plan's task details (review, approval, drift), kept fresh with the board.
import { useMemo } from "react";
import { useAuth } from "@/features/auth";
import { useBoardData } from "@/features/board";
import { planBoardTasksOf, usePlanSummary, type PlanBoardTask } from "@/features/project-plan";
import { useTaskApprovals } from "@/features/task-approvals";
import { getTaskBoardPosition, isAwaitingApproval, useAccountColumns } from "@/features/tasks";

/** The tasks by id; `loaded` once the board's first read is in, so a task absent from it is really gone. */
export function usePlanBoardTasks(
  projectId: string,
  active: boolean,
): { tasks: ReadonlyMap<string, PlanBoardTask>; loaded: boolean } {
  const { currentAccount } = useAuth();
  const columns = useAccountColumns();
  const scope = useMemo(
    () => (currentAccount && active ? { kind: "project" as const, accountId: currentAccount.id, projectId } : null),
    [currentAccount, projectId, active],
  );
  const store = useBoardData(scope);
  const onColumns = useMemo(
    () =>
      store.data.tasks.map((task) => ({
        ...task,
        boardColumn: getTaskBoardPosition(task, store.data.states[task.id]).column,
      })),
    [store.data],
  );
  const approvals = useTaskApprovals(onColumns);
  const summary = usePlanSummary(projectId, active);
  const tasks = useMemo(() => {
    const awaiting = (taskId: string) => {
      const entry = approvals.get(taskId);
      return entry ? isAwaitingApproval(entry) : false;
    };
    const tasks = planBoardTasksOf(onColumns, columns.agentMap, awaiting, summary.taskDetails);
    return new Map(tasks.map((task) => [task.id, task]));
  }, [onColumns, approvals, columns.agentMap, summary.taskDetails]);
  return { tasks, loaded: !store.loading };
}
