import { useMemo } from "react";
import { useAuth } from "@/features/auth";
import { resolveProjectGitIdentity } from "@/features/git";
import { TaskEditorDialog } from "@/features/task-detail";
import { useAccountColumns } from "@/features/tasks";
import { canStartAgentRuns } from "@/features/task-runs";
import { useBoardActions } from "../hooks/useBoardActions";
import { useBoardData } from "../hooks/useBoardStore";
import { useTaskRemoval } from "../hooks/useTaskRemoval";
import type { BoardScope } from "../hooks/useTaskRealtimeSync";
import { projectHistoryKey } from "../model/sharedHistory";
import { useBoardWriteAccess } from "./BoardWriteAccess";
import { HostedTaskEditor } from "./HostedTaskEditor";

/**
 * The editor of a project's task opened outside its board (the project's
 * overview): its saves are steps of the project's undo history, and archive
 * and delete are the board's own, with the family, the git clean-up and undo.
 */
export function ProjectTaskEditor(props: { projectId: string; taskId: string; onClose(): void }) {
  const { user, profile, currentAccount } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const scope = useMemo<BoardScope | null>(
    () => (accountId ? { kind: "project", accountId, projectId: props.projectId } : null),
    [accountId, props.projectId],
  );
  const store = useBoardData(scope);
  const columns = useAccountColumns();
  const actions = useBoardActions({
    accountId,
    userId: user?.id ?? null,
    data: store.data,
    update: store.update,
    columns,
    capabilities: { agentRuns: canStartAgentRuns() },
    gitUserOf: (projectId) => resolveProjectGitIdentity(projectId, profile, user),
    historyKey: projectHistoryKey(props.projectId),
  });
  const removal = useTaskRemoval({
    tasks: store.data.tasks,
    projects: store.data.projects,
    archiveTask: actions.archiveTask,
    restoreArchivedTask: actions.restoreArchivedTask,
    deleteTask: actions.deleteTask,
    undoDelete: actions.undoDelete,
    onGone: props.onClose,
  });
  const canWrite = useBoardWriteAccess() && accountId !== null;
  const task = store.data.tasks.find((entry) => entry.id === props.taskId);
  if (!task) {
    // The board's actions need the task as the board holds it; a task the board
    // does not hold (archived meanwhile) opens in the editor alone, which says so.
    if (store.loading) return null;
    return <TaskEditorDialog projectId={props.projectId} taskId={props.taskId} onClose={props.onClose} />;
  }
  return (
    <HostedTaskEditor
      task={task}
      record={actions.recordEdit}
      onArchive={canWrite ? () => void removal.archive(task) : undefined}
      onDelete={canWrite ? () => void removal.remove(task) : undefined}
      onClose={props.onClose}
    />
  );
}
