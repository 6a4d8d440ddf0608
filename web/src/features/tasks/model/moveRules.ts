import { boardDropIndex } from "./boardRules";
import { normalizeColumnKey, type BoardColumnConfig } from "./columnConfig";
import type { TaskRecord } from "./types";

/** A card as the move rules see it. */
export type MovableTask = Pick<TaskRecord, "id" | "status" | "project_id" | "name"> & {
  assignee_ids?: readonly string[] | null;
  agent_ids?: readonly string[] | null;
  dependencies?: readonly string[] | null;
};

/** Where a dropped card goes: its index in the target column and the column's ids in their new order. */
export interface PlannedMove {
  fromColumn: string;
  toColumn: string;
  index: number;
  /** The target column's cards in their new order, the moved card among them. */
  orderedIds: string[];
  /** True when the card would land where it already is. */
  unchanged: boolean;
}

/**
 * The place a card takes when dropped at `targetIndex` of a column whose
 * cards (in shown order, the dragged one included when it is there) are
 * `targetIds`. A target index at or past the end means "after the last card".
 */
export function planBoardMove(args: {
  taskId: string;
  fromColumn: string;
  toColumn: string;
  fromIds: readonly string[];
  targetIds: readonly string[];
  targetIndex: number;
}): PlannedMove {
  const fromColumn = normalizeColumnKey(args.fromColumn);
  const toColumn = normalizeColumnKey(args.toColumn);
  const sameColumn = fromColumn === toColumn;
  const index = boardDropIndex({
    fromColumn,
    toColumn,
    fromIndex: args.fromIds.indexOf(args.taskId),
    toIndex: args.targetIndex,
    toCount: args.targetIds.length,
    droppedOnCard: args.targetIndex < args.targetIds.length,
  });
  const others = args.targetIds.filter((id) => id !== args.taskId);
  const orderedIds = [...others.slice(0, index), args.taskId, ...others.slice(index)];
  const unchanged = sameColumn && args.fromIds.indexOf(args.taskId) === index;
  return { fromColumn, toColumn, index, orderedIds, unchanged };
}

/** Why a move may not run here; each names its own text. */
export type MoveRefusal =
  | { code: "missing-column" }
  | { code: "run-needs-agent-host"; column: string }
  | { code: "not-assigned" }
  | { code: "dependency-wait"; reason: string };

/**
 * A task is the user's when its people include the user or, having no
 * people, it has agents working on it.
 */
export function isUsersTask(task: MovableTask, userId: string | null): boolean {
  const people = task.assignee_ids ?? [];
  if (people.length > 0) return userId !== null && people.includes(userId);
  return (task.agent_ids ?? []).length > 0;
}

/** What this build can do when a card enters a column that hands work to an agent. */
export interface MoveCapabilities {
  /** Starting a task's agent run on this computer. */
  agentRuns: boolean;
}

export const NO_AGENT_RUNS: MoveCapabilities = { agentRuns: false };

export interface MoveCheck {
  task: MovableTask;
  toColumn: string;
  columnIds: readonly string[];
  config: BoardColumnConfig;
  userId: string | null;
  capabilities: MoveCapabilities;
  /** The dependency blocker of the task, when it has one. */
  dependencyBlocker?: string | null;
}

/**
 * The refusal a move meets before anything is written, or null. A move
 * inside its own column is never refused; a merge column's entry step is
 * the git feature's.
 */
export function moveRefusal(check: MoveCheck): MoveRefusal | null {
  const from = normalizeColumnKey(check.task.status);
  const to = normalizeColumnKey(check.toColumn);
  if (!check.columnIds.map(normalizeColumnKey).includes(to)) return { code: "missing-column" };
  if (from === to) return null;
  const entersRun = check.config.run !== null && to === check.config.run;
  const hasAgents = (check.task.agent_ids ?? []).length > 0;
  if (entersRun && hasAgents) {
    if (!isUsersTask(check.task, check.userId)) return { code: "not-assigned" };
    if (check.dependencyBlocker) return { code: "dependency-wait", reason: check.dependencyBlocker };
    if (!check.capabilities.agentRuns) return { code: "run-needs-agent-host", column: to };
  }
  return null;
}

/** The translation key and values of a refusal's text. */
export function refusalText(
  refusal: MoveRefusal,
  columnTitle: (key: string) => string,
): [string, Record<string, string>?] {
  switch (refusal.code) {
    case "missing-column":
      return ["kanban.columnMissing"];
    case "run-needs-agent-host":
      return ["kanban.runUnavailable", { column: columnTitle(refusal.column) }];
    case "not-assigned":
      return ["queue.unassignedMovedBack"];
    case "dependency-wait":
      return ["kanban.dependencyReason", { reason: refusal.reason }];
  }
}

/** Ids of the tasks a batch moves into a column: those not there yet, by board order then name. */
export function batchMoveOrder<T extends MovableTask & { boardSortOrder?: number; sort_order: number }>(
  tasks: readonly T[],
  ids: readonly string[],
  toColumn: string,
): T[] {
  const target = normalizeColumnKey(toColumn);
  const wanted = new Set(ids);
  return tasks
    .filter((task) => wanted.has(task.id) && normalizeColumnKey(task.status) !== target)
    .sort(
      (a, b) =>
        (a.boardSortOrder ?? a.sort_order) - (b.boardSortOrder ?? b.sort_order) || a.name.localeCompare(b.name, "it"),
    );
}
