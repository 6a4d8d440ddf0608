import { callTaskRpc } from "./taskRpc";
import { translate } from "@/platform/i18n/translator";
import { toast } from "@/features/toasts";
import { emitTasksChanged } from "../events";
import { normalizeColumnKey, type BoardColumnConfig } from "../model/columnConfig";
import type { BoardPosition, BoardStates, TaskRecord } from "../model/types";
import { loadTaskBoardState, setLocalBoardStates } from "./boardStates";

/** What the agent subsystem needs to start the work a column's role calls for. */
export interface ColumnAgentRequest {
  accountId: string;
  projectId: string;
  taskId: string;
  fromColumn: string | null;
  toColumn: string;
  map: BoardColumnConfig;
}

/** The agent subsystem's status-enter run, handed in by whoever wires the board. */
export type ColumnAgentQueue = (request: ColumnAgentRequest) => Promise<unknown>;

export interface BoardMoveResult {
  board: BoardPosition;
  states: BoardStates;
  task?: Partial<TaskRecord>;
}

export interface MoveOnBoardArgs {
  accountId: string;
  projectId: string;
  taskId: string;
  toColumn: string;
  /** The 0-based place among the siblings, or null to let the backend place it. */
  sortOrder: number | null;
  /** The other cards of the target column in order, or null. */
  siblingIds: readonly string[] | null;
  startDate?: string;
  endDate?: string;
}

/** A failure's own message, else the translated fallback. */
function failureText(failure: unknown, fallbackKey: string): string {
  const message = failure instanceof Error ? failure.message.trim() : "";
  return message || translate(fallbackKey);
}

function dateUpdates(args: Pick<MoveOnBoardArgs, "startDate" | "endDate">): Record<string, string> {
  const updates: Record<string, string> = {};
  if (args.startDate !== undefined) updates.start_date = args.startDate;
  if (args.endDate !== undefined) updates.end_date = args.endDate;
  return updates;
}

async function boardMove(args: MoveOnBoardArgs): Promise<BoardMoveResult> {
  const result = await callTaskRpc<BoardMoveResult>("move_task_board_atomic", {
    p_account_id: args.accountId,
    p_task_id: args.taskId,
    p_column_id: normalizeColumnKey(args.toColumn),
    p_sort_order: args.sortOrder,
    p_sibling_ids: args.siblingIds,
    p_updates: dateUpdates(args),
  });
  setLocalBoardStates(args.projectId, result.states ?? {});
  emitTasksChanged(args.projectId);
  return result;
}

/** A card dropped at a place on the board. */
export function moveTaskOnBoard(args: MoveOnBoardArgs): Promise<BoardMoveResult> {
  return boardMove(args);
}

export interface MoveToColumnArgs {
  accountId: string;
  projectId: string;
  taskId: string;
  fromColumn: string | null;
  toColumn: string;
  config: BoardColumnConfig;
  queueColumnAgent: ColumnAgentQueue;
}

/**
 * Starts the target column's agent work when the task really changed
 * column. It runs on in the background; a failure is shown, the move stands.
 */
function queueColumnAgentLater(args: MoveToColumnArgs, toColumn: string): void {
  if (normalizeColumnKey(args.fromColumn) === toColumn) return;
  args
    .queueColumnAgent({
      accountId: args.accountId,
      projectId: args.projectId,
      taskId: args.taskId,
      fromColumn: args.fromColumn,
      toColumn,
      map: args.config,
    })
    .catch((failure: unknown) => toast.error(failureText(failure, "tasks.moveFailed")));
}

/** A task sent to a column (at the place the backend picks), and that column's agent queued. */
export async function moveTaskToColumn(args: MoveToColumnArgs): Promise<BoardMoveResult> {
  const result = await boardMove({ ...args, sortOrder: null, siblingIds: null });
  queueColumnAgentLater(args, normalizeColumnKey(result.board?.column_id ?? args.toColumn));
  return result;
}

/**
 * After a write that placed a task by its status (a create): tell the
 * views, queue the column's agent, and publish the task's board state.
 */
export async function afterTaskMoved(args: MoveToColumnArgs): Promise<void> {
  emitTasksChanged(args.projectId);
  queueColumnAgentLater(args, normalizeColumnKey(args.toColumn));
  try {
    const row = await loadTaskBoardState(args.taskId);
    if (row)
      setLocalBoardStates(args.projectId, { [row.task_id]: { column_id: row.column_id, sort_order: row.sort_order } });
  } catch (failure) {
    toast.error(failureText(failure, "tasks.saveColumnFailed"));
  }
}
