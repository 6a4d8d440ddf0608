// The account's projects, loaded once per user and account and shared by
// every view; offline, or when a load fails for want of the network, the
// copy kept on this computer stands in.
import { offlineProjects, type OfflineProject } from "@/features/auth";
import { isOnline, isRetryableError } from "@/platform/backend";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { loadAccountProjects, withMembersAndProgress, type ProjectEntry } from "./projectsApi";

export const PROJECTS_CHANGED_EVENT = "plinthwick-projects-changed";
export const PROJECTS_FRESH_MS = 30_000;

export type ProjectsState = { cacheKey: string; projects: ProjectEntry[]; loading: boolean; error: string | null };

let state: ProjectsState = { cacheKey: "", projects: [], loading: false, error: null };
let lastLoad: { cacheKey: string; time: number } | null = null;
let inFlight: { cacheKey: string; promise: Promise<void> } | null = null;
let generation = 0;
const listeners = new Set<() => void>();

export function projectsCacheKey(userId: string | null, accountId: string | null): string {
  return userId ? `${userId}:${accountId ?? ""}` : "";
}

export function projectsState(): ProjectsState {
  return state;
}

export function subscribeProjects(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function setProjectsState(next: Partial<ProjectsState>): void {
  state = { ...state, ...next };
  for (const listener of listeners) listener();
}

export function emitProjectsChanged(): void {
  window.dispatchEvent(new Event(PROJECTS_CHANGED_EVENT));
}

export function isProjectsFresh(cacheKey: string, now = Date.now()): boolean {
  return (
    lastLoad?.cacheKey === cacheKey &&
    now - lastLoad.time < PROJECTS_FRESH_MS &&
    state.cacheKey === cacheKey &&
    state.error === null
  );
}

function offlineRows(userId: string, accountId: string | null): ProjectEntry[] {
  return readPersistedSetting(offlineProjects, userId).map((project) => ({
    ...project,
    account_id: accountId ?? "",
    description: "",
    updated_at: "",
    members: [],
    progress: 0,
  }));
}

export function writeOfflineCopy(userId: string, projects: readonly ProjectEntry[]): void {
  const copy: OfflineProject[] = projects.map((project) => ({
    id: project.id,
    name: project.name,
    icon: project.icon,
    logo_path: project.logo_path,
    git_enabled: project.git_enabled === true,
    git_conventions_enabled: project.git_conventions_enabled === true,
  }));
  writePersistedSetting(offlineProjects, copy, userId);
}

export type LoadTarget = { userId: string | null; accountId: string | null };

/** Loads the projects of the user's account into the store; concurrent loads of one key share one read. */
export async function loadProjects(target: LoadTarget, options: { silent?: boolean } = {}): Promise<void> {
  const cacheKey = projectsCacheKey(target.userId, target.accountId);
  if (!target.userId) {
    generation += 1;
    inFlight = null;
    lastLoad = null;
    setProjectsState({ cacheKey: "", projects: [], loading: false, error: null });
    return;
  }
  const userId = target.userId;
  const sameKey = state.cacheKey === cacheKey;
  if (!isOnline()) {
    const projects = sameKey && state.projects.length ? state.projects : offlineRows(userId, target.accountId);
    setProjectsState({ cacheKey, projects, loading: false, error: null });
    return;
  }
  const silent = options.silent ?? (sameKey && state.projects.length > 0);
  if (inFlight?.cacheKey === cacheKey) {
    if (!silent && !state.loading) setProjectsState({ loading: true });
    return inFlight.promise;
  }
  const mine = ++generation;
  if (silent) setProjectsState({ cacheKey, error: null });
  else setProjectsState({ cacheKey, projects: sameKey ? state.projects : [], loading: true });
  const promise = readProjects(mine, cacheKey, userId, target.accountId);
  inFlight = { cacheKey, promise };
  try {
    await promise;
  } finally {
    if (inFlight?.promise === promise) inFlight = null;
  }
}

async function readProjects(mine: number, cacheKey: string, userId: string, accountId: string | null): Promise<void> {
  const { data, error } = await loadAccountProjects(userId, accountId);
  if (mine !== generation) return;
  if (error) {
    const fallback =
      state.cacheKey === cacheKey && state.projects.length ? state.projects : offlineRows(userId, accountId);
    const projects = isRetryableError(error) && fallback.length ? fallback : state.projects;
    setProjectsState({ projects, error: error.message, loading: false });
    return;
  }
  try {
    const projects = await withMembersAndProgress(data);
    if (mine !== generation) return;
    lastLoad = { cacheKey, time: Date.now() };
    setProjectsState({ projects, error: null, loading: false });
    writeOfflineCopy(userId, projects);
  } catch (failure) {
    if (mine !== generation) return;
    setProjectsState({ error: failure instanceof Error ? failure.message : String(failure), loading: false });
  }
}

let currentTarget: LoadTarget = { userId: null, accountId: null };

export function setProjectsTarget(target: LoadTarget): void {
  currentTarget = target;
}

export function projectsTarget(): LoadTarget {
  return currentTarget;
}

/** Reloads the current user's projects and tells the other views. */
export async function reloadProjects(options: { silent?: boolean } = {}): Promise<void> {
  await loadProjects(currentTarget, options);
  emitProjectsChanged();
}
