import { projectIsolation, type ProjectIsolation } from "@/features/project-settings";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { askConfirmation } from "@/ui/confirm";
import { gitEnsureRepo, loadIsolationStatus, type IsolationStatus } from "../api";

/** The user declined to make the chosen folder a repository; callers stay silent. */
export class ProjectGitInitCancelledError extends Error {
  constructor() {
    super("Git initialization cancelled");
    this.name = "ProjectGitInitCancelledError";
  }
}

/** Makes sure a git project's folder is a repository, asking before git init runs there. */
export async function initializeProjectFolderGit(
  folder: string | null | undefined,
): Promise<{ folder: string | null; initialized: boolean }> {
  const path = (folder ?? "").trim();
  if (!path) return { folder: null, initialized: false };
  if (!isDesktopApp()) return { folder: path, initialized: false };
  const state = await gitEnsureRepo(path);
  if (!state.needsInitialization) return { folder: path, initialized: false };
  const confirmed = await askConfirmation(translate("projects.gitInitConfirmBody", { path }), {
    title: translate("projects.gitInitConfirmTitle"),
    confirmLabel: translate("projects.gitInitConfirmAction"),
    destructive: false,
  });
  if (!confirmed) throw new ProjectGitInitCancelledError();
  const result = await gitEnsureRepo(path, true);
  if (result.initialized) toast.success(translate("projects.gitInitialized"));
  return { folder: path, initialized: result.initialized === true };
}

export function projectIsolationLevel(projectId: string, scope: string | null | undefined): ProjectIsolation {
  return readPersistedSetting(projectIsolation, scope)[projectId] ?? "light";
}

/** Stores the level; "light" is the default and is kept as no entry at all. */
export function setProjectIsolationLevel(
  projectId: string,
  level: ProjectIsolation,
  scope: string | null | undefined,
): Promise<void> | void {
  const entries = { ...readPersistedSetting(projectIsolation, scope) };
  if (level === "none") entries[projectId] = "none";
  else delete entries[projectId];
  return writePersistedSetting(projectIsolation, entries, scope);
}

const NO_SANDBOX: IsolationStatus = { kind: "none", tool: null, reason: null };
export const ISOLATION_CACHE_MS = 30_000;

let cachedStatus: { status: IsolationStatus; at: number } | null = null;

/** This computer's sandbox status, kept for 30 seconds; a failure reads as none and is not kept. */
export async function cachedIsolationStatus(now = Date.now()): Promise<IsolationStatus> {
  if (cachedStatus && now - cachedStatus.at < ISOLATION_CACHE_MS) return cachedStatus.status;
  try {
    const status = await loadIsolationStatus();
    cachedStatus = { status, at: now };
    return status;
  } catch {
    return NO_SANDBOX;
  }
}

/**
 * Whether a run or merge requested by another member may run here: the
 * member must be allowed on this computer and runs must be container-isolated.
 * Answers the refusal text, or null when it may.
 */
export async function remoteRequestRefusal(
  requesterIsOwner: boolean,
  requesterAllowed: boolean,
): Promise<string | null> {
  if (requesterIsOwner) return null;
  if (!requesterAllowed) return translate("agentModels.remoteNotAllowed");
  const status = await cachedIsolationStatus();
  return status.remote?.kind === "container" ? null : translate("agentModels.remoteNotIsolated");
}
