import { DEFAULT_TASK_COLOR, isHexColor, localDay, type ChecklistItem } from "@/features/tasks";
import { taskBranchOrBase } from "@/features/git";

export const TASK_NAME_LIMIT = 150;
export const DESCRIPTION_LIMIT = 2000;
export const CHECKLIST_ITEM_LIMIT = 500;
export const CHECKLIST_LIMIT = 40;
export const BASE_BRANCH_LIMIT = 200;

/** A reviewer's check as the form edits it. */
export interface FormChecklistItem extends ChecklistItem {
  id: string;
  text: string;
  checked: boolean;
}

/** Everything the task form edits, as typed. */
export interface TaskFormValues {
  name: string;
  description: string;
  review_checklist: FormChecklistItem[];
  start_date: string;
  end_date: string;
  color: string;
  status: string;
  progress: number;
  dependencies: string[];
  assignee_ids: string[];
  agent_ids: string[];
  parent_task_id: string | null;
  create_git_branch: boolean;
  git_base_branch: string | null;
  tag_ids: string[];
}

export type TaskFormField = keyof TaskFormValues;
/** Field -> translation key of its message. */
export type TaskFormErrors = Partial<Record<TaskFormField, string>>;

const COLUMN_KEY = /^[a-z][a-z0-9_]{0,62}$/;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const DAY = /^\d{4}-\d{2}-\d{2}$/;

function checklistValid(items: readonly FormChecklistItem[]): boolean {
  if (items.length > CHECKLIST_LIMIT) return false;
  return items.every((item) => {
    const text = item.text.trim();
    return text.length >= 1 && text.length <= CHECKLIST_ITEM_LIMIT;
  });
}

/** The message of each invalid field; empty when the form can be saved. */
export function taskFormErrors(values: TaskFormValues): TaskFormErrors {
  const errors: TaskFormErrors = {};
  const name = values.name.trim();
  if (name.length < 1 || name.length > TASK_NAME_LIMIT) errors.name = "validation.taskName";
  if (values.description.length > DESCRIPTION_LIMIT) errors.description = "validation.descriptionMax";
  if (!checklistValid(values.review_checklist)) errors.review_checklist = "validation.checklistInvalid";
  if (!DAY.test(values.start_date)) errors.start_date = "validation.startDate";
  if (!DAY.test(values.end_date)) errors.end_date = "validation.endDate";
  else if (!errors.start_date && values.end_date < values.start_date) errors.end_date = "validation.endAfterStart";
  if (!isHexColor(values.color)) errors.color = "validation.invalidColor";
  if (!COLUMN_KEY.test(values.status)) errors.status = "validation.invalidStatus";
  if (!Number.isFinite(values.progress) || values.progress < 0 || values.progress > 100)
    errors.progress = "validation.progressRange";
  const ids = [...values.dependencies, ...values.assignee_ids, ...values.agent_ids];
  if (ids.some((id) => !UUID.test(id)) || (values.parent_task_id !== null && !UUID.test(values.parent_task_id)))
    errors.dependencies = "validation.invalidReference";
  if ((values.git_base_branch ?? "").length > BASE_BRANCH_LIMIT) errors.git_base_branch = "validation.baseBranchMax";
  return errors;
}

/** A new, empty reviewer's check. */
export function newChecklistItem(text = ""): FormChecklistItem {
  return { id: crypto.randomUUID(), text, checked: false };
}

/** The stored checklist as the form edits it: every item with an id and a checked flag. */
export function formChecklist(items: readonly ChecklistItem[] | null | undefined): FormChecklistItem[] {
  return (items ?? []).map((item) => ({
    ...item,
    id: typeof item.id === "string" && item.id ? item.id : crypto.randomUUID(),
    text: typeof item.text === "string" ? item.text : "",
    checked: item.checked === true,
  }));
}

/** A task as the editor loads it: the row with its joined lists. */
export interface EditedTask {
  id: string;
  project_id: string;
  task_number?: number | null;
  name: string;
  description: string | null;
  review_checklist?: ChecklistItem[] | null;
  start_date: string;
  end_date: string;
  color: string;
  status: string;
  progress: number;
  parent_task_id: string | null;
  create_git_branch?: boolean;
  git_base_branch?: string | null;
  git_branch?: string | null;
  dependencies: string[];
  assignee_ids: string[];
  agent_ids: string[];
  tag_ids: string[];
}

/**
 * The base a task's branch starts from when it names none: where its parent
 * works (its branch, else the base it works on), else the primary branch;
 * none without git.
 */
export function inheritedStartBranch(
  project: { git_enabled: boolean; git_primary_branch: string | null },
  tasks: readonly { id: string; git_branch: string | null; git_base_branch: string | null }[],
  parentId: string | null,
): string | null {
  if (!project.git_enabled) return null;
  const parent = tasks.find((task) => task.id === parentId);
  return (parent ? taskBranchOrBase(parent) : null) || project.git_primary_branch?.trim() || null;
}

/** The form filled with a stored task; the base branch is the stored one, else the derived one. */
export function formValuesOf(task: EditedTask, derivedBaseBranch: string | null): TaskFormValues {
  return {
    name: task.name,
    description: task.description ?? "",
    review_checklist: formChecklist(task.review_checklist),
    start_date: task.start_date,
    end_date: task.end_date,
    color: task.color,
    status: task.status,
    progress: task.progress,
    dependencies: [...task.dependencies],
    assignee_ids: [...task.assignee_ids],
    agent_ids: [...task.agent_ids],
    parent_task_id: task.parent_task_id,
    create_git_branch: task.create_git_branch !== false,
    git_base_branch: task.git_base_branch?.trim() || derivedBaseBranch,
    tag_ids: [...task.tag_ids],
  };
}

export interface NewTaskDefaults {
  column: string;
  assigneeIds: string[];
  agentIds?: string[];
  parentTaskId?: string | null;
  gitEnabled: boolean;
  baseBranch: string | null;
  name?: string;
  description?: string;
  checklist?: readonly ChecklistItem[];
}

/** A new task's form: today's dates, the first colour, the given column and people. */
export function newTaskFormValues(defaults: NewTaskDefaults, today = localDay()): TaskFormValues {
  return {
    name: defaults.name ?? "",
    description: defaults.description ?? "",
    review_checklist: formChecklist(defaults.checklist),
    start_date: today,
    end_date: today,
    color: DEFAULT_TASK_COLOR,
    status: defaults.column,
    progress: 0,
    dependencies: [],
    assignee_ids: [...defaults.assigneeIds],
    agent_ids: [...(defaults.agentIds ?? [])],
    parent_task_id: defaults.parentTaskId ?? null,
    create_git_branch: defaults.gitEnabled,
    git_base_branch: defaults.gitEnabled ? defaults.baseBranch : null,
    tag_ids: [],
  };
}

/** The stored fields of a valid form (everything but the status, the links and the tags). */
export function taskFieldUpdates(values: TaskFormValues) {
  const baseBranch = values.git_base_branch?.trim();
  return {
    name: values.name.trim(),
    description: values.description.trim() || null,
    review_checklist: values.review_checklist.map((item) => ({ ...item, text: item.text.trim() })),
    start_date: values.start_date,
    end_date: values.end_date,
    color: values.color,
    progress: Math.round(values.progress),
    parent_task_id: values.parent_task_id,
    code: values.agent_ids.length > 0,
    create_git_branch: values.create_git_branch !== false,
    git_base_branch: baseBranch ? baseBranch : undefined,
  };
}

/**
 * The children whose start follows their parent's when the parent's base
 * moves from `oldBase` to `newBase`: direct children without a branch of
 * their own whose base is unset, the old base or the primary branch.
 */
export function childrenFollowingBase(
  parentId: string,
  oldBase: string | null,
  newBase: string | null,
  primary: string | null,
  tasks: readonly {
    id: string;
    parent_task_id: string | null;
    git_branch: string | null;
    git_base_branch: string | null;
  }[],
): string[] {
  const from = oldBase?.trim() || null;
  const to = newBase?.trim() || null;
  if (!to || from === to) return [];
  const main = primary?.trim() || null;
  return tasks
    .filter((child) => child.parent_task_id === parentId && !child.git_branch?.trim())
    .filter((child) => {
      const base = child.git_base_branch?.trim() || null;
      return base === null || base === from || base === main;
    })
    .map((child) => child.id);
}
