import { useCallback, useEffect, useRef, useState } from "react";
import { TASKS_CHANGED_EVENT } from "@/features/tasks";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { loadAssignedTasks } from "../my-tasks/myTasksApi";
import type { AssignedTask } from "../my-tasks/myTasksModel";
import { CALENDAR_EVENTS_CHANGED, loadRangeEvents } from "./calendarApi";
import type { CalendarEvent, DayRange } from "./calendarModel";

export type CalendarLoad =
  | { status: "loading" }
  | { status: "failed"; message: string }
  | { status: "ready"; events: CalendarEvent[]; tasks: AssignedTask[] };

/** The range's events and the user's assigned tasks, loaded again on every change that can touch them. */
export function useCalendarData(accountId: string | null, userId: string | null, range: DayRange) {
  const [state, setState] = useState<CalendarLoad>({ status: "loading" });
  const generation = useRef(0);
  const reload = useCallback(async () => {
    if (!accountId || !userId) return;
    const mine = ++generation.current;
    try {
      const [events, tasks] = await Promise.all([
        loadRangeEvents(accountId, userId, range),
        loadAssignedTasks(accountId),
      ]);
      if (mine === generation.current) setState({ status: "ready", events, tasks });
    } catch (failure) {
      if (mine === generation.current)
        setState({ status: "failed", message: failure instanceof Error ? failure.message : String(failure) });
    }
  }, [accountId, userId, range.start, range.end]);

  useEffect(() => {
    void reload();
    const again = () => void reload();
    window.addEventListener(TASKS_CHANGED_EVENT, again);
    window.addEventListener(CALENDAR_EVENTS_CHANGED, again);
    window.addEventListener("focus", again);
    const channel = accountId
      ? subscribeCatchingUp(
          createUniqueChannel(`calendar:${accountId}`, backendClient).on(
            "postgres_changes",
            { event: "*", schema: "public", table: "calendar_events", filter: `account_id=eq.${accountId}` },
            again,
          ),
          again,
        )
      : null;
    return () => {
      window.removeEventListener(TASKS_CHANGED_EVENT, again);
      window.removeEventListener(CALENDAR_EVENTS_CHANGED, again);
      window.removeEventListener("focus", again);
      if (channel) void backendClient.removeChannel(channel);
    };
  }, [reload, accountId]);
  return { state, reload };
}
