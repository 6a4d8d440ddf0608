import { useEffect, useState } from "react";
import type { GitTask } from "@/features/git";
import { loadProjectIcons } from "@/features/projects-store";
import { TASKS_CHANGED_EVENT } from "@/features/tasks";
import { backendClient, fetchAllPages, fetchInChunks, rowsOrThrow } from "@/platform/backend";

/** A running task as the header's tooltip lists it, with the git fields its change summary needs. */
export type RunningTask = GitTask & { description: string | null; task_number: number | null };

const RUNNING_TASK_FIELDS =
  "id,name,description,task_number,project_id,git_branch,git_base_branch,git_base_commit,git_head_commit," +
  "git_merged_at,git_changed_files,git_additions,git_deletions,create_git_branch,code";

/** The unarchived tasks of the project among the ids, in slices of ids and pages. */
export async function readRunningTasks(projectId: string, taskIds: readonly string[]): Promise<RunningTask[]> {
  return rowsOrThrow(
    await fetchInChunks(taskIds, (slice) =>
      fetchAllPages<RunningTask>((from, to) =>
        backendClient
          .from("tasks")
          .select(RUNNING_TASK_FIELDS)
          .eq("project_id", projectId)
          .in("id", slice)
          .is("archived_at", null)
          .order("task_number")
          .order("id")
          .range(from, to)
          .returns<RunningTask[]>(),
      ),
    ),
  );
}

export type Reading<T> = { state: "loading" } | { state: "failed" } | { state: "read"; value: T };

/**
 * A read that runs again whenever tasks change, keyed by `key`: an answer
 * for another key, or after unmounting, is dropped.
 */
export function useTasksRead<T>(key: string | null, read: () => Promise<T>): Reading<T> {
  const [reading, setReading] = useState<{ key: string | null; value: Reading<T> }>({
    key: null,
    value: { state: "loading" },
  });
  useEffect(() => {
    if (!key) return;
    let live = true;
    const run = () =>
      read().then(
        (value) => live && setReading({ key, value: { state: "read", value } }),
        () => live && setReading({ key, value: { state: "failed" } }),
      );
    void run();
    window.addEventListener(TASKS_CHANGED_EVENT, run);
    return () => {
      live = false;
      window.removeEventListener(TASKS_CHANGED_EVENT, run);
    };
    // The key names every input of the read.
  }, [key]);
  return reading.key === key ? reading.value : { state: "loading" };
}

export interface ProjectAppearance {
  icon: string;
  logo_path: string | null;
}

/** The icon and logo of each running project, read for those projects and again when tasks change. */
export function useRunningProjectAppearances(projectIds: readonly string[]): ReadonlyMap<string, ProjectAppearance> {
  const key = projectIds.length ? [...projectIds].sort().join(",") : null;
  const reading = useTasksRead(key, () => loadProjectIcons(projectIds));
  return new Map(reading.state === "read" ? reading.value.map((row) => [row.id, row]) : []);
}
