import { backendClient, rowsOrThrow } from "@/platform/backend";
import { toast } from "@/features/toasts";
import { localDay, nextSortOrder, progressForColumn } from "../model/boardRules";
import { DEFAULT_TASK_COLOR } from "../model/colors";
import { normalizeColumnKey, type BoardColumnConfig } from "../model/columnConfig";
import { taskWritePayload, type TaskDraft } from "../model/taskPayload";
import { requestApprovalAfterCreate } from "./approvals";
import { afterTaskMoved, type ColumnAgentQueue } from "./boardMoves";
import { createTaskAtomic, type SavedTask } from "./taskWrites";

/** What a task editor outside a project's task list hands over. */
export interface NewTask extends Omit<
  TaskDraft,
  "status" | "progress" | "start_date" | "end_date" | "color" | "sort_order" | "code"
> {
  /** What the full editor set; the column may still ask for another (done, review). */
  progress?: number;
  start_date?: string;
  end_date?: string;
  color?: string;
  /** The host's place for it; by default it follows its open siblings (same project, same parent). */
  sort_order?: number;
}

export interface CreateTaskArgs {
  accountId: string;
  projectId: string;
  /** The column the task is created in; it becomes its status. */
  column: string;
  config: BoardColumnConfig;
  task: NewTask;
  dependencies?: readonly string[];
  assigneeIds?: readonly string[];
  agentIds?: readonly string[];
  queueColumnAgent: ColumnAgentQueue;
}

/** The payload of a new task in a column: dates default to today, progress follows the column. */
export function newTaskPayload(args: Pick<CreateTaskArgs, "column" | "config" | "task" | "agentIds">) {
  // The local day: a UTC date would hide the new task from today's board west of Greenwich.
  const today = localDay();
  const column = normalizeColumnKey(args.column);
  return taskWritePayload({
    ...args.task,
    start_date: args.task.start_date ?? today,
    end_date: args.task.end_date ?? today,
    color: args.task.color ?? DEFAULT_TASK_COLOR,
    sort_order: args.task.sort_order ?? 0,
    status: column,
    progress: progressForColumn(args.config, column, args.task.progress ?? 0),
    code: (args.agentIds?.length ?? 0) > 0,
  });
}

/**
 * Creates a task in a column, sends it for approval when it needs nothing
 * more (a failed request is shown; the task stays), then runs what entering
 * the column starts.
 */
export async function createTask(args: CreateTaskArgs): Promise<SavedTask> {
  const sortOrder =
    args.task.sort_order ?? (await nextSiblingSortOrder(args.projectId, args.task.parent_task_id ?? null));
  const payload = newTaskPayload({ ...args, task: { ...args.task, sort_order: sortOrder } });
  const task = await createTaskAtomic({
    accountId: args.accountId,
    projectId: args.projectId,
    taskId: null,
    payload,
    dependencies: args.dependencies,
    assigneeIds: args.assigneeIds,
    agentIds: args.agentIds ?? null,
  });
  const approvalFailure = await requestApprovalAfterCreate(task);
  if (approvalFailure) toast.error(approvalFailure);
  await afterTaskMoved({
    accountId: args.accountId,
    projectId: args.projectId,
    taskId: task.id,
    fromColumn: null,
    toColumn: task.status ?? payload.status,
    config: args.config,
    queueColumnAgent: args.queueColumnAgent,
  });
  return task;
}

/** One more than the highest order among the task's open siblings; 0 for the first. */
async function nextSiblingSortOrder(projectId: string, parentTaskId: string | null): Promise<number> {
  const query = backendClient
    .from("tasks")
    .select("sort_order")
    .eq("project_id", projectId)
    .is("archived_at", null)
    .order("sort_order", { ascending: false })
    .limit(1);
  const rows = rowsOrThrow<{ sort_order: number }>(
    await (parentTaskId ? query.eq("parent_task_id", parentTaskId) : query.is("parent_task_id", null)),
  );
  return nextSortOrder(rows.map((row) => row.sort_order));
}
