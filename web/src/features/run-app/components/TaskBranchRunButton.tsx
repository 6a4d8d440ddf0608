import type { GitUser } from "@/features/git";
import { useProjectRunPlace } from "../hooks";
import { taskBranchRunInput, type TaskBranchFacts } from "../model/taskBranchRun";
import { TaskRunAppButton } from "./TaskRunAppButton";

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
  return <TaskRunAppButton {...taskBranchRunInput(task, projectName, cwd, gitUser)} variant="full" />;
}
