import { useCallback, useMemo } from "react";
import { useAuth } from "@/features/auth";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { projectLocalPaths } from "@/features/project-settings";
import { useProjects } from "./useProjects";

export function useProjectGitEnabled(projectId: string | null | undefined): boolean {
  const { projects } = useProjects();
  return projects.find((project) => project.id === projectId)?.git_enabled === true;
}

/** The local folders of this user's git projects on this computer. */
export function useGitProjectPaths(): Record<string, string> {
  const { projects } = useProjects();
  const { paths } = useProjectLocalPaths();
  return useMemo(() => {
    const folders: Record<string, string> = {};
    for (const project of projects) {
      const folder = paths[project.id]?.trim();
      if (project.git_enabled === true && folder) folders[project.id] = folder;
    }
    return folders;
  }, [projects, paths]);
}

export function isGitProjectFolder(folder: string, gitPaths: Record<string, string>): boolean {
  const wanted = folder.trim();
  return wanted !== "" && Object.values(gitPaths).includes(wanted);
}

export function useGitConventionsByProject(): Record<string, boolean> {
  const { projects } = useProjects();
  return useMemo(
    () => Object.fromEntries(projects.map((project) => [project.id, project.git_conventions_enabled === true])),
    [projects],
  );
}

export function useProjectLocalPaths(): {
  paths: Record<string, string>;
  setPath: (projectId: string, folder: string | null) => void;
} {
  const { user } = useAuth();
  const [paths, setPaths] = usePersistedSetting(projectLocalPaths, user?.id ?? null);
  const setPath = useCallback(
    (projectId: string, folder: string | null) => {
      const next = { ...paths };
      const trimmed = folder?.trim();
      if (trimmed) next[projectId] = trimmed;
      else delete next[projectId];
      setPaths(next);
    },
    [paths, setPaths],
  );
  return { paths, setPath };
}

export function useProjectLocalPath(projectId: string): {
  localPath: string | null;
  setLocalPath: (folder: string | null) => void;
} {
  const { paths, setPath } = useProjectLocalPaths();
  const setLocalPath = useCallback((folder: string | null) => setPath(projectId, folder), [projectId, setPath]);
  return { localPath: paths[projectId]?.trim() || null, setLocalPath };
}
