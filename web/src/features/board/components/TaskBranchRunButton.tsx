import { TaskRunAppButton, useProjectRunPlace } from "@/features/run-app";
import type { BoardProject } from "../api";
import type { KanbanTask } from "../model/boardTasks";

function textOf(value: unknown): string | null {
  return typeof value === "string" && value ? value : null;
}

/** Runs the project's own application on a card's branch, from the project's folder on this computer. */
export function TaskBranchRunButton({ task, project }: { task: KanbanTask; project: BoardProject }) {
  const { cwd, gitUser } = useProjectRunPlace(project.id);
  return (
    <TaskRunAppButton
      cwd={cwd}
      projectName={project.name}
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
