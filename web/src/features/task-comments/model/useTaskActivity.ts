import { useEffect } from "react";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { useTranslate } from "@/platform/i18n/locale";
import { loadTaskActivity, type ActivityEvent, type TaskScope } from "@/features/tasks";
import { useTaskPages } from "./useTaskPages";

type ScopedEvent = ActivityEvent & { account_id?: string; project_id?: string };

function mergeEvents(list: readonly ActivityEvent[], incoming: readonly ActivityEvent[]): ActivityEvent[] {
  const byId = new Map(list.map((event) => [event.id, event]));
  for (const event of incoming) byId.set(event.id, event);
  return [...byId.values()].sort((a, b) => a.created_at.localeCompare(b.created_at) || a.id.localeCompare(b.id));
}

/** A task's history: pages of 30 from the newest, older ones on demand, new events live from "task-activity". */
export function useTaskActivity(scope: TaskScope | null) {
  const t = useTranslate();
  const pages = useTaskPages<ActivityEvent>(scope, {
    load: async (current, cursor) => {
      const page = await loadTaskActivity(current, cursor);
      return { items: page.events, nextCursor: page.nextCursor, hasMore: page.hasMore };
    },
    merge: mergeEvents,
    failureText: t("tasks.activityError"),
  });
  const { setItems, loadPage } = pages;
  const key = scope ? `${scope.accountId}:${scope.projectId}:${scope.taskId}` : "";

  useEffect(() => {
    if (!scope) return;
    const channel = subscribeCatchingUp(
      createUniqueChannel(`task-activity:${scope.accountId}:${scope.taskId}`, backendClient).on(
        "postgres_changes",
        { event: "INSERT", schema: "public", table: "task_activity_events", filter: `task_id=eq.${scope.taskId}` },
        (change) => {
          const row = change.new as ScopedEvent;
          if (row.account_id !== scope.accountId || row.project_id !== scope.projectId) return;
          setItems((list) => mergeEvents(list, [row]));
        },
      ),
      () => void loadPage(false),
    );
    return () => void backendClient.removeChannel(channel);
  }, [key, setItems, loadPage]);

  return {
    events: pages.items,
    loading: pages.loading,
    error: pages.error,
    hasMore: pages.hasMore,
    loadOlder: () => pages.loadPage(true),
  };
}
