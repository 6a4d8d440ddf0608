import type { ChecklistItem, CreateTaskArgs } from "@/features/tasks";
import type { DetailProject, ProjectTaskOption } from "../api/taskDetail";
import { inheritedStartBranch, newTaskFormValues, taskFieldUpdates, type TaskFormValues } from "./taskForm";

/** What a quicker form hands over when the full editor takes a new task further. */
export interface TaskCreateSeed {
  name?: string;
  review_checklist?: readonly ChecklistItem[];
  description?: string;
  parentTaskId?: string | null;
  assigneeIds?: readonly string[];
  agentIds?: readonly string[];
  images?: readonly File[];
}

export interface CreateModeInput {
  project: Pick<DetailProject, "git_enabled" | "git_primary_branch">;
  projectTasks: readonly ProjectTaskOption[];
  /** The column asked for; the account's first one when absent. */
  column: string | null;
  columnIds: readonly string[];
  userId: string | null;
  defaultParentId: string | null;
  seed: TaskCreateSeed;
}

/**
 * The editor's form for a task that does not exist yet: the seed's values
 * where it brings them, the signed-in user as assignee otherwise, and in a
 * git project a branch of its own started where its parent works.
 */
export function createModeValues(input: CreateModeInput, today?: string): TaskFormValues {
  const { project, seed } = input;
  const parentTaskId = seed.parentTaskId ?? input.defaultParentId;
  return newTaskFormValues(
    {
      column: input.column || input.columnIds[0] || "",
      assigneeIds: seed.assigneeIds ? [...seed.assigneeIds] : input.userId ? [input.userId] : [],
      agentIds: seed.agentIds ? [...seed.agentIds] : [],
      parentTaskId,
      gitEnabled: project.git_enabled,
      baseBranch: inheritedStartBranch(project, input.projectTasks, parentTaskId),
      name: seed.name,
      description: seed.description,
      checklist: seed.review_checklist,
    },
    today,
  );
}

/** A create as the hosts make it: the project, the chosen column and the form's fields. */
export type NewTaskRequest = Omit<CreateTaskArgs, "accountId" | "config" | "queueColumnAgent">;

/** The create a valid new-task form asks for, in the column its status names. */
export function newTaskRequestOf(projectId: string, values: TaskFormValues): NewTaskRequest {
  const { code: _code, ...fields } = taskFieldUpdates(values);
  return {
    projectId,
    column: values.status,
    task: { ...fields, git_base_branch: fields.git_base_branch ?? null },
    dependencies: values.dependencies,
    assigneeIds: values.assignee_ids,
    agentIds: values.agent_ids,
  };
}
