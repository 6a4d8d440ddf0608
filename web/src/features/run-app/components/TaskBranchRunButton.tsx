import type { GitUser } from "@/features/git";
import { useProjectRunPlace } from "../hooks";
import { TaskRunAppButton } from "./TaskRunAppButton";

/** The git facts of a task row that say which branch a run tries (the row is read whole). */
export type TaskBranchFacts = {
  id: string;
  git_branch?: unknown;
  git_base_branch?: unknown;
  git_head_commit?: unknown;
  git_merged_at?: unknown;
};

function textOf(value: unknown): string | null {
  return typeof value === "string" && value ? value : null;
}

/** Runs the project's own application on a task's branch, from the project's folder on this computer. */
export function TaskBranchRunButton({
  task,
  project,
}: {
  task: TaskBranchFacts;
  project: { id: string; name: string };
}) {
  const place = useProjectRunPlace(project.id);
  return <TaskBranchRunAppButton task={task} projectName={project.name} {...place} />;
}

/** The same run, for a view that already knows the project's folder and git identity. */
export function TaskBranchRunAppButton({
  task,
  projectName,
  cwd,
  gitUser,
}: {
  task: TaskBranchFacts;
  projectName: string;
  cwd: string | null;
  gitUser?: GitUser;
}) {
  return (
    <TaskRunAppButton
      cwd={cwd}
      projectName={projectName}
      taskId={task.id}
      branch={textOf(task.git_branch)}
      base={textOf(task.git_base_branch)}
      headCommit={textOf(task.git_head_commit)}
      mergedAt={textOf(task.git_merged_at)}
      gitUser={gitUser}
      variant="full"
    />
  );
}
