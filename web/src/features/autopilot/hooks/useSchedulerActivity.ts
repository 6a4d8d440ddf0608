import { useSyncExternalStore } from "react";
import { schedulerActivity, type SchedulerActivity } from "../model/schedulerActivity";

/** What this window's autonomy scheduler is doing now, kept current. */
export function useSchedulerActivity(): SchedulerActivity {
  return useSyncExternalStore(schedulerActivity.subscribe, schedulerActivity.read);
}
