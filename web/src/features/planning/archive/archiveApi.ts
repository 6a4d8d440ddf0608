// The archive's reads: every archived task of the account's projects, newest first, with its people.
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { loadAccountProjects } from "@/features/board";
import { restoreTaskAtomic, type TaskRecord } from "@/features/tasks";
import { loadTaskPeople } from "../shared/taskPeopleApi";
import type { ArchivedTask } from "./archiveModel";

function changedFileCount(value: unknown): number {
  if (Array.isArray(value)) return value.length;
  if (typeof value === "number" && Number.isFinite(value)) return value;
  return 0;
}

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export async function loadArchivedTasks(accountId: string): Promise<ArchivedTask[]> {
  const projects = await loadAccountProjects(accountId);
  if (projects.length === 0) return [];
  const nameOf = new Map(projects.map((project) => [project.id, project.name]));
  const rows = dataOrThrow(
    await fetchInChunks<TaskRecord>(
      projects.map((project) => project.id),
      (slice) =>
        fetchAllPages<TaskRecord>((from, to) =>
          backendClient
            .from("tasks")
            .select("*")
            .in("project_id", slice)
            .not("archived_at", "is", null)
            .order("archived_at", { ascending: false })
            .order("id")
            .range(from, to),
        ),
    ),
  );
  const people = await loadTaskPeople(rows.map((row) => row.id));
  return rows.map((row) => ({
    id: row.id,
    task_number: row.task_number ?? null,
    project_id: row.project_id,
    project_name: nameOf.get(row.project_id) ?? "",
    name: row.name,
    description: row.description,
    status: row.status,
    progress: row.progress,
    start_date: row.start_date,
    end_date: row.end_date,
    archived_at: String(row.archived_at),
    people: people.get(row.id) ?? [],
    changedFiles: changedFileCount(row.git_changed_files),
    additions: count(row.git_additions),
    deletions: count(row.git_deletions),
  }));
}

export async function restoreArchivedTask(accountId: string, task: Pick<ArchivedTask, "id" | "project_id">) {
  await restoreTaskAtomic({ accountId, projectId: task.project_id, taskId: task.id });
}
