import { columnMoveAllowed, type GitUser } from "@/features/git";
import { projectFolderOf } from "@/features/project-settings";
import { toast } from "@/features/toasts";
import {
  afterTaskMoved,
  normalizeColumnKey,
  progressForColumn,
  replaceTaskTags,
  updateTaskAtomic,
  type BoardColumnConfig,
  type ColumnAgentQueue,
  type ColumnDefinition,
  moveRefusal,
  refusalText,
} from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import type { DetailProject, LoadedTask, ProjectTaskOption } from "../api/taskDetail";
import type { TaskSaveSteps } from "./saveTask";
import { childrenFollowingBase, taskFieldUpdates, type TaskFormValues } from "./taskForm";
import { canStartAgentRuns, queueStatusColumnAgent } from "@/features/task-runs";

export interface EditorScope {
  accountId: string;
  userId: string | null;
  project: DetailProject;
  task: LoadedTask;
  projectTasks: readonly ProjectTaskOption[];
  config: BoardColumnConfig;
  columns: readonly ColumnDefinition[];
  gitUser: GitUser | undefined;
  submitApproval(): Promise<void>;
}

/** Entering a column from the editor hands the task on as a drag does: the run column starts its agent. */
const columnAgentQueue: ColumnAgentQueue = (request) => queueStatusColumnAgent(request);

/**
 * The refusal a drag into the column would meet (a run column entered by a
 * task that is not the user's, or without the agent host), told before
 * anything is written; null when the move may go on.
 */
function editorMoveRefusal(scope: EditorScope, toColumn: string, values: TaskFormValues): string | null {
  const refusal = moveRefusal({
    task: { ...scope.task, assignee_ids: values.assignee_ids, agent_ids: values.agent_ids },
    toColumn,
    columnIds: scope.columns.map((column) => column.id),
    config: scope.config,
    userId: scope.userId,
    capabilities: { agentRuns: canStartAgentRuns() },
  });
  if (!refusal || refusal.code === "missing-column") return null;
  const [key, params] = refusalText(
    refusal,
    (column) => scope.columns.find((entry) => normalizeColumnKey(entry.id) === column)?.title ?? column,
  );
  return translate(key, params);
}

/** The backend writes and the git step of saving the edited task. */
export function taskEditorSteps(scope: EditorScope): TaskSaveSteps {
  const { accountId, project, task } = scope;
  const ref = { accountId, projectId: project.id, taskId: task.id };
  return {
    async saveFields(values) {
      const updates = taskFieldUpdates(values);
      await updateTaskAtomic({
        ...ref,
        updates,
        dependencies: values.dependencies,
        assigneeIds: values.assignee_ids,
        agentIds: values.agent_ids,
      });
      // Children that start where this task starts move with it.
      const followers = project.git_enabled
        ? childrenFollowingBase(
            task.id,
            task.git_base_branch ?? null,
            updates.git_base_branch ?? null,
            project.git_primary_branch,
            scope.projectTasks,
          )
        : [];
      for (const childId of followers)
        await updateTaskAtomic({
          accountId,
          projectId: project.id,
          taskId: childId,
          updates: { git_base_branch: updates.git_base_branch },
        });
    },
    enterColumn(fromColumn, toColumn, values) {
      const refused = editorMoveRefusal(scope, toColumn, values);
      if (refused) {
        toast.error(refused);
        return Promise.resolve(false);
      }
      return columnMoveAllowed({
        cwd: projectFolderOf(scope.userId, project.id),
        projectId: project.id,
        accountId,
        projectGitEnabled: project.git_enabled,
        conventionsEnabled: project.git_conventions_enabled,
        gitUser: scope.gitUser,
        tasks: scope.projectTasks,
        task: {
          ...task,
          dependencies: values.dependencies,
          agent_ids: values.agent_ids,
          code: values.agent_ids.length > 0,
        },
        fromColumn,
        toColumn,
        map: scope.config,
      });
    },
    async saveStatus(toColumn, values) {
      await updateTaskAtomic({
        ...ref,
        updates: { status: toColumn, progress: progressForColumn(scope.config, toColumn, values.progress) },
      });
    },
    submitApproval: scope.submitApproval,
    async saveTags(tagIds) {
      await replaceTaskTags(accountId, task.id, tagIds);
    },
    afterMoved(fromColumn, toColumn) {
      return afterTaskMoved({
        ...ref,
        fromColumn,
        toColumn,
        config: scope.config,
        queueColumnAgent: columnAgentQueue,
      });
    },
    warn(key) {
      toast.error(translate(key));
    },
  };
}
