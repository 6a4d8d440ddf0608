import { useCallback, useMemo } from "react";
import { useAuth } from "@/features/auth";
import { useBoardData, useKanbanTasks, useToday, type KanbanTask } from "@/features/board";
import { useTaskApprovals } from "@/features/task-approvals";
import { planBoardTasksOf, usePlanSummary } from "@/features/project-plan";
import { getTaskBoardPosition, isAwaitingApproval, useAccountColumns } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { boardOverview, boardOverviewStatus, placeAwaitingApproval, type ProjectOverview } from "../model/overview";
import { planOverview, planOverviewStatus, type PlanOverviewTask } from "../model/planOverview";
import { planPhaseAnchor, projectPagePath, taskLinkPath, type ProjectView } from "../model/projectViews";

const APPROVAL_COLUMN_COLOR = "#c9a35c";
/** The board overview with the approval column shown when some task stands in it. */
function withApprovalColumn(figures: ProjectOverview, title: string): ProjectOverview {
  if (figures.awaitingApproval === 0) return figures;
  const approval = { id: "awaiting_approval", title, color: APPROVAL_COLUMN_COLOR, count: figures.awaitingApproval };
  return { ...figures, distribution: [...figures.distribution, approval] };
}

/**
 * The project's overview: from its current plan when it has one, else from
 * its board. The plan is read only while the overview's route is shown.
 */
export function useProjectOverview(projectId: string, routeActive = true) {
  const { currentAccount } = useAuth();
  const columns = useAccountColumns();
  const today = useToday();
  const scope = useMemo(
    () => (currentAccount ? { kind: "project" as const, accountId: currentAccount.id, projectId } : null),
    [currentAccount, projectId],
  );
  const store = useBoardData(scope);
  const tasks: KanbanTask[] = useKanbanTasks(store.data, today);
  // A plan also counts the tasks that start later, which the board does not show yet.
  const allTasks = useMemo(
    () =>
      store.data.tasks.map((task) => ({
        ...task,
        boardColumn: getTaskBoardPosition(task, store.data.states[task.id]).column,
      })),
    [store.data],
  );
  const approvals = useTaskApprovals(allTasks);
  const summary = usePlanSummary(projectId, routeActive);
  const t = useTranslate();
  const approvalTitle = t("projectOverview.approvalColumn");

  const overview = useMemo(() => {
    const defs = columns.defs.map((column) => ({ id: column.id, title: column.title, color: column.color }));
    const awaiting = (taskId: string) => {
      const entry = approvals.get(taskId);
      return entry ? isAwaitingApproval(entry) : false;
    };
    const roles = columns.agentMap;
    if (!summary.plan) {
      return withApprovalColumn(
        boardOverview(placeAwaitingApproval(tasks, awaiting), defs, roles, today),
        approvalTitle,
      );
    }
    const detailTasks: PlanOverviewTask[] = planBoardTasksOf(allTasks, roles, awaiting, summary.taskDetails);
    return planOverview(summary.plan, summary.phases, summary.links, detailTasks, allTasks, defs, roles, today);
  }, [tasks, allTasks, approvals, columns.defs, columns.agentMap, today, approvalTitle, summary]);

  const hasPlan = summary.plan !== null;
  // The section's work: the plan when there is one, else the board.
  const workView: ProjectView = hasPlan ? "plan" : "kanban";
  const taskLink = useCallback(
    (taskId: string, phaseKey?: string) =>
      phaseKey
        ? projectPagePath(projectId, "plan") + "#" + planPhaseAnchor(phaseKey)
        : taskLinkPath(projectId, taskId, isDesktopApp()),
    [projectId],
  );
  const { refetch } = store;
  const { refresh } = summary;
  const retry = useCallback(async () => {
    refresh();
    await refetch();
  }, [refetch, refresh]);

  return {
    overview,
    status: hasPlan ? planOverviewStatus(overview) : boardOverviewStatus(overview),
    today,
    tasks,
    workView,
    workHref: projectPagePath(projectId, workView),
    taskLink,
    loading: store.loading || columns.loading || summary.loading,
    error: store.error || summary.error,
    retry,
  };
}
