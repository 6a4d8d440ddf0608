import { useAuth } from "@/features/auth";
import { branchOrMain, resolveProjectGitIdentity } from "@/features/git";
import { projectLocalPaths } from "@/features/projects";
import { TaskRunAppButton } from "@/features/run-app";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import type { BoardProject } from "../api";

/** The project toolbar's run of the project's own application, on its primary branch when git is on. */
export function ProjectRunButton({ project }: { project: BoardProject }) {
  const { user, profile } = useAuth();
  const [paths] = usePersistedSetting(projectLocalPaths, user?.id ?? null);
  return (
    <TaskRunAppButton
      cwd={paths[project.id] ?? null}
      projectName={project.name}
      branch={project.git_enabled ? branchOrMain(project.git_primary_branch) : null}
      gitUser={resolveProjectGitIdentity(project.id, profile, user)}
      tone="ghost"
    />
  );
}
