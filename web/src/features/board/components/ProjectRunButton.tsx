import { branchOrMain } from "@/features/git";
import { TaskRunAppButton, useProjectRunPlace } from "@/features/run-app";
import type { BoardProject } from "../api";

/** The project toolbar's run of the project's own application, on its primary branch when git is on. */
export function ProjectRunButton({ project }: { project: BoardProject }) {
  const { cwd, gitUser } = useProjectRunPlace(project.id);
  return (
    <TaskRunAppButton
      cwd={cwd}
      projectName={project.name}
      branch={project.git_enabled ? branchOrMain(project.git_primary_branch) : null}
      gitUser={gitUser}
      tone="ghost"
    />
  );
}
