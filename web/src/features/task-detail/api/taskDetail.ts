// The editor's reads: the task with its people, agents, dependencies and
// tags, its project, and the project's other tasks it may link to.
import { backendClient, dataOrThrow, fetchAllPages } from "@/platform/backend";
import type { TaskRecord } from "@/features/tasks";
import { translate } from "@/platform/i18n/translator";
import type { EditedTask } from "../model/taskForm";

const TASK_SELECT =
  "*,task_assignees(user_id),task_agent_assignees(agent_id),task_tags(tag_id)," +
  "task_dependencies!task_dependencies_task_id_fkey(depends_on_task_id)";

type TaskRow = TaskRecord & {
  git_branch?: string | null;
  task_assignees?: { user_id: string }[] | null;
  task_agent_assignees?: { agent_id: string }[] | null;
  task_tags?: { tag_id: string }[] | null;
  task_dependencies?: { depends_on_task_id: string }[] | null;
};

/** The task as the editor keeps it, with its full row for the git and column steps. */
export type LoadedTask = EditedTask & TaskRecord;

function loadedTaskOf(row: TaskRow): LoadedTask {
  const { task_assignees, task_agent_assignees, task_tags, task_dependencies, ...task } = row;
  return {
    ...task,
    assignee_ids: (task_assignees ?? []).map((entry) => entry.user_id),
    agent_ids: (task_agent_assignees ?? []).map((entry) => entry.agent_id),
    tag_ids: (task_tags ?? []).map((entry) => entry.tag_id),
    dependencies: (task_dependencies ?? []).map((entry) => entry.depends_on_task_id),
  };
}

export async function loadEditedTask(taskId: string): Promise<LoadedTask> {
  const row = dataOrThrow(
    await backendClient.from("tasks").select(TASK_SELECT).eq("id", taskId).maybeSingle<TaskRow>(),
  );
  if (!row) throw new Error(translate("taskErrors.taskNotFound"));
  return loadedTaskOf(row);
}

export interface DetailProject {
  id: string;
  account_id: string;
  name: string;
  git_enabled: boolean;
  git_primary_branch: string | null;
  git_conventions_enabled: boolean;
}

export async function loadDetailProject(projectId: string): Promise<DetailProject> {
  const project = dataOrThrow(
    await backendClient
      .from("projects")
      .select("id,account_id,name,git_enabled,git_primary_branch,git_conventions_enabled")
      .eq("id", projectId)
      .maybeSingle<DetailProject>(),
  );
  if (!project) throw new Error(translate("taskDetail.projectNotFound"));
  return project;
}

/** A task of the project as the parent and dependency pickers list it. */
export interface ProjectTaskOption {
  id: string;
  name: string;
  task_number: number | null;
  parent_task_id: string | null;
  status: string;
  git_branch: string | null;
  git_base_branch: string | null;
  git_head_commit: string | null;
}

/** The project's open tasks, in the board's number order. */
export async function loadProjectTaskOptions(projectId: string): Promise<ProjectTaskOption[]> {
  return dataOrThrow(
    await fetchAllPages<ProjectTaskOption>((from, to) =>
      backendClient
        .from("tasks")
        .select("id,name,task_number,parent_task_id,status,git_branch,git_base_branch,git_head_commit")
        .eq("project_id", projectId)
        .is("archived_at", null)
        .order("task_number")
        .order("id")
        .range(from, to),
    ),
  );
}
