import { useMemo } from "react";
import { useAuth } from "@/features/auth";
import { useBoardData, useKanbanTasks, useToday, type KanbanTask } from "@/features/board";
import { useTaskApprovals } from "@/features/task-approvals";
import { isAwaitingApproval, useAccountColumns } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { boardOverview, boardOverviewStatus, placeAwaitingApproval } from "../model/overview";

const APPROVAL_COLUMN_COLOR = "#c9a35c";

/** The project's board tasks and the overview figures computed from them. */
export function useProjectOverview(projectId: string) {
  const { currentAccount } = useAuth();
  const columns = useAccountColumns();
  const today = useToday();
  const scope = useMemo(
    () => (currentAccount ? { kind: "project" as const, accountId: currentAccount.id, projectId } : null),
    [currentAccount, projectId],
  );
  const store = useBoardData(scope);
  const tasks: KanbanTask[] = useKanbanTasks(store.data, today);
  const approvals = useTaskApprovals(tasks);
  const t = useTranslate();
  const approvalTitle = t("projectOverview.approvalColumn");

  const overview = useMemo(() => {
    const defs = columns.defs.map((column) => ({ id: column.id, title: column.title, color: column.color }));
    const awaiting = (taskId: string) => {
      const entry = approvals.get(taskId);
      return entry ? isAwaitingApproval(entry) : false;
    };
    const figures = boardOverview(placeAwaitingApproval(tasks, awaiting), defs, columns.agentMap, today);
    const inApproval = figures.awaitingApproval > 0;
    return inApproval
      ? {
          ...figures,
          distribution: [
            ...figures.distribution,
            {
              id: "awaiting_approval",
              title: approvalTitle,
              color: APPROVAL_COLUMN_COLOR,
              count: figures.awaitingApproval,
            },
          ],
        }
      : figures;
  }, [tasks, approvals, columns.defs, columns.agentMap, today, approvalTitle]);

  return {
    overview,
    status: boardOverviewStatus(overview),
    today,
    tasks,
    loading: store.loading || columns.loading,
    error: store.error,
    retry: store.refetch,
  };
}
