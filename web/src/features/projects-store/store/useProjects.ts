import { useCallback, useEffect, useSyncExternalStore } from "react";
import { useAuth } from "@/features/auth";
import { translate } from "@/platform/i18n/translator";
import { writePersistedSetting, readPersistedSetting } from "@/platform/store/persistedSetting";
import { projectLocalPaths } from "@/features/project-settings";
import {
  addProjectOwner,
  deleteOwnedProject,
  insertProject,
  patchProject,
  projectDocumentFiles,
  readProject,
  withMembersAndProgress,
  type ProjectEntry,
} from "./projectsApi";
import {
  emitProjectsChanged,
  isProjectsFresh,
  loadProjects,
  projectsCacheKey,
  projectsState,
  setProjectsState,
  setProjectsTarget,
  subscribeProjects,
} from "./projectsStore";

async function enriched(id: string): Promise<ProjectEntry> {
  const [entry] = await withMembersAndProgress([await readProject(id)]);
  return entry;
}

function clearLocalFolder(projectId: string, userId: string): void {
  const paths = { ...readPersistedSetting(projectLocalPaths, userId) };
  if (!(projectId in paths)) return;
  delete paths[projectId];
  writePersistedSetting(projectLocalPaths, paths, userId);
}

/** The current account's projects, shared by every view, with the writes that keep them current. */
export function useProjects() {
  const { user, profile } = useAuth();
  const userId = user?.id ?? null;
  const accountId = profile?.current_account_id ?? null;
  const cacheKey = projectsCacheKey(userId, accountId);
  const state = useSyncExternalStore(subscribeProjects, projectsState);

  useEffect(() => {
    setProjectsTarget({ userId, accountId });
    if (!isProjectsFresh(cacheKey)) void loadProjects({ userId, accountId });
  }, [userId, accountId, cacheKey]);

  const mine = state.cacheKey === cacheKey;
  const projects = mine ? state.projects : [];
  const loading = mine ? state.loading : Boolean(userId);
  const error = mine ? state.error : null;

  const fetchProjects = useCallback(
    (options: { silent?: boolean } = {}) => loadProjects({ userId, accountId }, options),
    [userId, accountId],
  );

  const createProject = useCallback(
    async (name: string, ownerId?: string, description?: string, gitEnabled = true) => {
      if (!userId) throw new Error(translate("projects.notAuthenticated"));
      if (!accountId) throw new Error(translate("errors.noActiveAccount"));
      const id = await insertProject({ name, description: description?.trim() || null, accountId, gitEnabled });
      if (ownerId && ownerId !== userId) await addProjectOwner(id, ownerId);
      const entry = await enriched(id);
      setProjectsState({ projects: [entry, ...projectsState().projects.filter((project) => project.id !== id)] });
      emitProjectsChanged();
      return entry;
    },
    [userId, accountId],
  );

  const updateProject = useCallback(async (id: string, patch: Record<string, unknown>) => {
    const previous = projectsState().projects;
    setProjectsState({ projects: previous.map((project) => (project.id === id ? { ...project, ...patch } : project)) });
    let row;
    try {
      row = await patchProject(id, patch);
    } catch (failure) {
      setProjectsState({ projects: previous });
      throw failure;
    }
    setProjectsState({
      projects: projectsState().projects.map((project) => (project.id === id ? { ...project, ...row } : project)),
    });
    emitProjectsChanged();
    return row;
  }, []);

  const deleteProject = useCallback(
    async (id: string) => {
      const previous = projectsState().projects;
      setProjectsState({ projects: previous.filter((project) => project.id !== id) });
      const files = await projectDocumentFiles(id).catch(() => null);
      try {
        await deleteOwnedProject(id);
      } catch (failure) {
        setProjectsState({ projects: previous });
        throw failure;
      }
      await files?.remove().catch(() => undefined);
      if (userId) clearLocalFolder(id, userId);
      emitProjectsChanged();
    },
    [userId],
  );

  const getProject = useCallback((id: string) => projects.find((project) => project.id === id), [projects]);

  return { projects, loading, error, fetchProjects, createProject, updateProject, deleteProject, getProject };
}
