// The backend row of the user's working hours.
import { backendClient, dataOrThrow } from "@/platform/backend";
import type { WorkSchedule } from "./workSchedule";

const COLUMNS = "enabled, start_time, end_time, timezone, weekdays";

/** The user's stored schedule, or null when they have none yet. */
export async function readWorkSchedule(userId: string): Promise<WorkSchedule | null> {
  return dataOrThrow(
    await backendClient.from("user_work_schedules").select(COLUMNS).eq("user_id", userId).maybeSingle<WorkSchedule>(),
  );
}

/** Stores the user's schedule, creating the row the first time. */
export async function saveWorkSchedule(userId: string, schedule: WorkSchedule): Promise<void> {
  dataOrThrow(
    await backendClient.from("user_work_schedules").upsert({ user_id: userId, ...schedule }, { onConflict: "user_id" }),
  );
}
