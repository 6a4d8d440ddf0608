import { backendClient, rowsOrThrow } from "@/platform/backend";
import { normalizeBranchName, taskBelongsToBranch } from "../model/branchNames";
import type { GitTask } from "../model/gitTask";

/** The tasks whose work is on the branch: an exact recorded branch, else a derived task-style name. */
export function tasksOnBranch<T extends GitTask>(branch: string, tasks: readonly T[]): T[] {
  const name = (branch ?? "").trim();
  if (!name) return [];
  return tasks.filter((task) => {
    const own = (task.git_branch ?? "").trim();
    return own ? own === name : taskBelongsToBranch(task, name);
  });
}

/** The tasks attributed to the branch, each once, in input order. */
export function uniqueTasksOnBranch<T extends GitTask>(tasks: readonly T[], branch: string): T[] {
  const seen = new Set<string>();
  return tasks.filter((task) => {
    if (seen.has(task.id) || !taskBelongsToBranch(task, branch)) return false;
    seen.add(task.id);
    return true;
  });
}

function taskLabel(task: GitTask): string {
  return typeof task.task_number === "number" ? `#${task.task_number} ${task.name}` : task.name;
}

/** A branch named with the tasks on it, for comments and confirmations. */
export function describeBranchTasks(branch: string, tasks: readonly GitTask[], multiline = false): string {
  const labels = tasksOnBranch(branch, tasks).map(taskLabel);
  if (labels.length === 0) return branch;
  return multiline ? [...labels, branch].join("\n") : `${labels.join(" · ")} (${branch})`;
}

const TASK_FIELDS = "id, task_number, name, project_id, status, git_branch, git_head_commit, git_merged_at";

/** The project's unarchived tasks on the branch, by their recorded branch or their link records. */
export async function findTasksOnBranch(projectId: string, branch: string): Promise<GitTask[]> {
  const name = normalizeBranchName(branch);
  if (!projectId || !name) return [];
  const [direct, links] = await Promise.all([
    backendClient
      .from("tasks")
      .select(TASK_FIELDS)
      .eq("project_id", projectId)
      .eq("git_branch", name)
      .is("archived_at", null),
    backendClient.from("task_git_links").select("task_id").eq("project_id", projectId).eq("branch", name),
  ]);
  const tasks = rowsOrThrow<GitTask>(direct);
  const known = new Set(tasks.map((task) => task.id));
  const linkedIds = rowsOrThrow<{ task_id: string }>(links)
    .map((link) => link.task_id)
    .filter((id) => !known.has(id));
  if (linkedIds.length > 0) {
    const linked = await backendClient.from("tasks").select(TASK_FIELDS).in("id", linkedIds).is("archived_at", null);
    tasks.push(...rowsOrThrow<GitTask>(linked));
  }
  return tasks.map((task) => ({ ...task, name: task.name ?? "", git_branch: task.git_branch ?? name }));
}
