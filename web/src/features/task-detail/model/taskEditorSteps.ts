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
} from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import type { DetailProject, LoadedTask, ProjectTaskOption } from "../api/taskDetail";
import type { TaskSaveSteps } from "./saveTask";
import { taskFieldUpdates } from "./taskForm";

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

/**
 * The run column's agent work belongs to the agent runtime, which this page
 * does not start: entering it is told, the saved status stands.
 */
function columnAgentQueue(columns: readonly ColumnDefinition[]): ColumnAgentQueue {
  return async (request) => {
    if (request.map.run === null || normalizeColumnKey(request.toColumn) !== request.map.run) return;
    const title = columns.find((column) => column.id === request.map.run)?.title ?? request.toColumn;
    throw new Error(translate("kanban.runUnavailable", { column: title }));
  };
}

/** The backend writes and the git step of saving the edited task. */
export function taskEditorSteps(scope: EditorScope): TaskSaveSteps {
  const { accountId, project, task } = scope;
  const ref = { accountId, projectId: project.id, taskId: task.id };
  return {
    async saveFields(values) {
      await updateTaskAtomic({
        ...ref,
        updates: taskFieldUpdates(values),
        dependencies: values.dependencies,
        assigneeIds: values.assignee_ids,
        agentIds: values.agent_ids,
      });
    },
    enterColumn(fromColumn, toColumn, values) {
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
        queueColumnAgent: columnAgentQueue(scope.columns),
      });
    },
    warn(key) {
      toast.error(translate(key));
    },
  };
}
