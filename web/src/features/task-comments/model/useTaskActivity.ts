import { useCallback, useEffect, useRef, useState } from "react";
import { backendClient } from "@/platform/backend";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { useTranslate } from "@/platform/i18n/locale";
import { loadTaskActivity, type ActivityEvent, type PageCursor, type TaskScope } from "@/features/tasks";

type ScopedEvent = ActivityEvent & { account_id?: string; project_id?: string };

function mergeEvents(list: readonly ActivityEvent[], incoming: readonly ActivityEvent[]): ActivityEvent[] {
  const byId = new Map(list.map((event) => [event.id, event]));
  for (const event of incoming) byId.set(event.id, event);
  return [...byId.values()].sort((a, b) => a.created_at.localeCompare(b.created_at) || a.id.localeCompare(b.id));
}

/** A task's history: pages of 30 from the newest, older ones on demand, new events live from "task-activity". */
export function useTaskActivity(scope: TaskScope | null) {
  const t = useTranslate();
  const [events, setEvents] = useState<ActivityEvent[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [hasMore, setHasMore] = useState(false);
  const cursor = useRef<PageCursor | null>(null);
  const generation = useRef(0);
  const key = scope ? `${scope.accountId}:${scope.projectId}:${scope.taskId}` : "";

  const loadPage = useCallback(
    async (older: boolean) => {
      if (!scope) return;
      const mine = generation.current;
      setLoading(true);
      try {
        const page = await loadTaskActivity(scope, older ? cursor.current : null);
        if (mine !== generation.current) return;
        cursor.current = page.nextCursor;
        setHasMore(page.hasMore);
        setEvents((list) => mergeEvents(list, page.events));
        setError(null);
      } catch (failure) {
        if (mine === generation.current)
          setError(failure instanceof Error && failure.message ? failure.message : t("tasks.activityError"));
      } finally {
        if (mine === generation.current) setLoading(false);
      }
    },

    [key, t],
  );

  useEffect(() => {
    generation.current += 1;
    cursor.current = null;
    setEvents([]);
    void loadPage(false);
    if (!scope) return;
    const channel = createUniqueChannel(`task-activity:${scope.accountId}:${scope.taskId}`, backendClient)
      .on(
        "postgres_changes",
        { event: "INSERT", schema: "public", table: "task_activity_events", filter: `task_id=eq.${scope.taskId}` },
        (change) => {
          const row = change.new as ScopedEvent;
          if (row.account_id !== scope.accountId || row.project_id !== scope.projectId) return;
          setEvents((list) => mergeEvents(list, [row]));
        },
      )
      .subscribe();
    return () => void backendClient.removeChannel(channel);
  }, [key, loadPage]);

  return { events, loading, error, hasMore, loadOlder: () => loadPage(true) };
}
