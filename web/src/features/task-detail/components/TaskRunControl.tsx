import { TaskRunAppButton, useProjectRunPlace } from "@/features/run-app";
import type { DetailProject, LoadedTask } from "../api/taskDetail";

// The whole row is read ("*"); these git facts of it say which branch a run tries.
type TaskGitFacts = { git_head_commit?: string | null; git_merged_at?: string | null };

/** Runs the project's own application on the task's branch, in the project's folder on this computer. */
export function TaskRunControl({ task, project }: { task: LoadedTask & TaskGitFacts; project: DetailProject }) {
  const { cwd, gitUser } = useProjectRunPlace(project.id);
  return (
    <TaskRunAppButton
      cwd={cwd}
      projectName={project.name}
      taskId={task.id}
      branch={task.git_branch ?? null}
      base={task.git_base_branch ?? null}
      headCommit={task.git_head_commit ?? null}
      mergedAt={task.git_merged_at ?? null}
      gitUser={gitUser}
      variant="full"
    />
  );
}
