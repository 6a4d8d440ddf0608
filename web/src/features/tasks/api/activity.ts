import type { ActivityEvent } from "../model/activityText";
import type { PageCursor } from "../model/keysetPage";
import { readTaskPage, type TaskScope } from "./taskPages";

export interface ActivityPage {
  events: ActivityEvent[];
  hasMore: boolean;
  nextCursor: PageCursor | null;
}

/** One page of a task's activity, 30 at most, oldest first. */
export async function loadTaskActivity(scope: TaskScope, cursor: PageCursor | null = null): Promise<ActivityPage> {
  const { oldestFirst, hasMore, nextCursor } = await readTaskPage<ActivityEvent>(
    "task_activity_events",
    scope,
    cursor,
    false,
  );
  return { events: oldestFirst, hasMore, nextCursor };
}
