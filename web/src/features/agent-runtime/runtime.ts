import { abortAgentSession, agentErrorMessage } from "@/features/agents";
import { toast } from "@/features/toasts";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { persistentStore } from "@/platform/store/persistentStore";
import { projectLocalPaths } from "@/features/project-settings";
import { translate } from "@/platform/i18n/translator";
import { desktopErrorCode } from "@/platform/shell/desktop";
import { shellGlobal } from "@/platform/shell/pageApi";
import { AgentRuntime, type RunAllowed } from "./model/agentRuntime";
import type { ProjectRunState, RemoteRunEntry } from "./model/runState";

export const BOARD_WINDOW_PATH = "/board-window";

const MAIN_WINDOW_LABEL = "main";

/**
 * A window that follows the main window's runs instead of running its own:
 * a tear-off board window, or any other desktop window than the main one
 * (the compact task widget relays its actions from there).
 */
export function isBoardWindow(): boolean {
  if (typeof window === "undefined") return false;
  if (window.location.pathname === BOARD_WINDOW_PATH) return true;
  const shell = shellGlobal();
  return shell !== undefined && shell.label !== MAIN_WINDOW_LABEL;
}

/** This page's agent runtime. */
export const agentRuntime = new AgentRuntime({
  storage: persistentStore,
  isBoardWindow,
  dispatch: (name) => window.dispatchEvent(new Event(name)),
});

export const subscribeAgentRuntime = (listener: () => void) => agentRuntime.subscribe(listener);
export const agentRuntimeSnapshot = () => agentRuntime.snapshot();
export const updateProjectRun = (projectId: string, patch: Partial<ProjectRunState>) =>
  agentRuntime.update(projectId, patch);
export const setRemoteRunEntries = (entries: readonly RemoteRunEntry[]) => agentRuntime.setRemoteEntries(entries);
export const isTaskRunning = (projectId: string, taskId: string, exceptRequestId?: string) =>
  agentRuntime.isTaskRunning(projectId, taskId, exceptRequestId);
export const isProjectBusy = (projectId: string) => agentRuntime.isProjectBusy(projectId);
export const isAskBusy = (projectId: string) => agentRuntime.isAskBusy(projectId);
export const checkTaskRunAllowed = (projectId: string, mode: "ask" | "agent", taskId?: string): RunAllowed =>
  agentRuntime.checkTaskRunAllowed(projectId, mode, taskId);
export const markTaskRunning = (projectId: string, task: { id: string; name?: string | null }) =>
  agentRuntime.markTaskRunning(projectId, task);
export const markTaskFinished = (projectId: string, taskId: string) => agentRuntime.markTaskFinished(projectId, taskId);
export const isRunAborted = (projectId: string, taskId?: string) => agentRuntime.isRunAborted(projectId, taskId);
export const waitForProjectIdle = (projectId: string) => agentRuntime.waitForProjectIdle(projectId);
export const stopQueueState = (projectId: string) => agentRuntime.stopQueueState(projectId);
export const withProjectLock = <T>(projectId: string, work: () => Promise<T>) =>
  agentRuntime.withProjectLock(projectId, work);
export const withTaskLock = <T>(projectId: string, taskId: string, work: () => Promise<T>) =>
  agentRuntime.withTaskLock(projectId, taskId, work);

export type ProjectContext = {
  projectId: string;
  projectName?: string | null;
  accountId?: string | null;
  userId?: string | null;
  localPath?: string | null;
};

/** Names the project's run: its name, account, user and folder (the stored one when none is given). */
export function registerProjectContext(context: ProjectContext): void {
  const storedPath = context.userId ? readPersistedSetting(projectLocalPaths, context.userId)[context.projectId] : null;
  updateProjectRun(context.projectId, {
    projectName: context.projectName ?? "",
    accountId: context.accountId ?? null,
    userId: context.userId ?? null,
    localPath: context.localPath || storedPath || null,
  });
}

export type AskContext = { projectId: string; sessionKey: string; agentName?: string | null };

/** One Ask turn of a project: shown as busy while it runs, its failure shown unless it was stopped. */
export async function runAskTurn<T>(context: AskContext, work: () => Promise<T>): Promise<T | undefined> {
  const { projectId } = context;
  agentRuntime.setAskStopped(projectId, false);
  updateProjectRun(projectId, {
    askBusy: true,
    askSessionKey: context.sessionKey,
    askAgentName: context.agentName ?? null,
  });
  try {
    return await work();
  } catch (failure) {
    if (!agentRuntime.isAskStopped(projectId) && desktopErrorCode(failure) !== "aborted") {
      const name = agentRuntime.state(projectId).projectName || translate("common.project");
      toast.error(agentErrorMessage(failure, translate("workspace.agentErrorOn", { name })));
    }
    return undefined;
  } finally {
    updateProjectRun(projectId, {
      askBusy: false,
      askSessionKey: null,
      askStreamingText: "",
      askThoughts: [],
      askAgentName: null,
    });
  }
}

export async function stopAskSession(projectId: string): Promise<void> {
  agentRuntime.setAskStopped(projectId, true);
  const sessionKey = agentRuntime.state(projectId).askSessionKey;
  if (sessionKey) await abortAgentSession(sessionKey).catch(() => undefined);
}
