import { useEffect, useRef } from "react";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { isValidColumnKey, setLocalBoardStates, type BoardPosition, type TaskRecord } from "@/features/tasks";

export type BoardScope =
  { kind: "account"; accountId: string } | { kind: "project"; accountId: string; projectId: string };

export const REALTIME_DEBOUNCE_MS = 250;

/** The realtime channel's base name of a board's scope. */
export function syncChannelName(scope: BoardScope): string {
  return scope.kind === "project" ? `tasks-sync:project:${scope.projectId}` : `tasks-sync:account:${scope.accountId}`;
}

export interface RealtimeHandlers {
  /** True when the project belongs to what the board shows. */
  inScope(projectId: string): boolean;
  /** A card's position, already stored in the window's cache. */
  onPosition(taskId: string, position: BoardPosition): void;
  onTaskRow(row: TaskRecord): void;
  onTaskGone(taskId: string): void;
  /** Called once a burst of changes settled, with the ids of the tasks it touched. */
  onSettled(taskIds: string[]): void;
  /** Changes may have been missed (the server said so, or the channel rejoined): read the board again. */
  onMissedChanges(): void;
}

type Change<T> = { eventType: "INSERT" | "UPDATE" | "DELETE"; new: Partial<T>; old: Partial<T> };
type StateRow = { task_id: string; project_id: string; column_id: string; sort_order: number };

/**
 * Keeps a board in step with the backend's changes of tasks and card
 * positions: each row is applied as it comes; a burst settles 250 ms after
 * its last change.
 */
export function useTaskRealtimeSync(scope: BoardScope | null, handlers: RealtimeHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  const key = scope ? syncChannelName(scope) : null;
  const scopeRef = useRef(scope);
  scopeRef.current = scope;

  useEffect(() => {
    const scope = scopeRef.current;
    if (!scope || !key) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const touched = new Set<string>();
    const settleLater = (taskId: string) => {
      touched.add(taskId);
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        const ids = [...touched];
        touched.clear();
        latest.current.onSettled(ids);
      }, REALTIME_DEBOUNCE_MS);
    };

    const onTask = (change: Change<TaskRecord>) => {
      const row = change.eventType === "DELETE" ? change.old : change.new;
      if (!row.id) return;
      if (row.project_id && !latest.current.inScope(row.project_id)) return;
      if (change.eventType === "DELETE") latest.current.onTaskGone(row.id);
      else latest.current.onTaskRow(row as TaskRecord);
      settleLater(row.id);
    };
    const onState = (change: Change<StateRow>) => {
      const row = change.eventType === "DELETE" ? change.old : change.new;
      if (!row.task_id || (row.project_id && !latest.current.inScope(row.project_id))) return;
      if (
        change.eventType !== "DELETE" &&
        row.project_id &&
        typeof row.column_id === "string" &&
        isValidColumnKey(row.column_id) &&
        typeof row.sort_order === "number"
      ) {
        const position = { column_id: row.column_id, sort_order: row.sort_order };
        setLocalBoardStates(row.project_id, { [row.task_id]: position });
        latest.current.onPosition(row.task_id, position);
      }
      settleLater(row.task_id);
    };

    const taskFilter = scope.kind === "project" ? `project_id=eq.${scope.projectId}` : undefined;
    const stateFilter =
      scope.kind === "project" ? `project_id=eq.${scope.projectId}` : `account_id=eq.${scope.accountId}`;
    const channel = subscribeCatchingUp(
      createUniqueChannel(key, backendClient)
        .on("postgres_changes", { event: "*", schema: "public", table: "tasks", filter: taskFilter }, (change) =>
          onTask(change as unknown as Change<TaskRecord>),
        )
        .on(
          "postgres_changes",
          { event: "*", schema: "public", table: "task_board_states", filter: stateFilter },
          (change) => onState(change as unknown as Change<StateRow>),
        ),
      () => latest.current.onMissedChanges(),
    );
    return () => {
      if (timer) clearTimeout(timer);
      void backendClient.removeChannel(channel);
    };
  }, [key]);
}
