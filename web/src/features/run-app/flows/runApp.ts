// What the run app does when the person starts, picks, stops, restarts,
// opens, minimises or closes a run. Every failure ends in one toast and
// leaves the session where the person can pick again or retry.
import { agentErrorMessage } from "@/features/agents";
import { gitCheckoutBranch, loadGitTreeSnapshot, PREVIEW_BRANCH, type GitUser } from "@/features/git";
import { toast } from "@/features/toasts";
import { translate } from "@/platform/i18n/translator";
import { isAgentRuntimeAvailable } from "@/platform/shell/desktop";
import { detectProjectRun, startProjectRun, stopProjectRun, type RunCommand, type RunDetection } from "../api";
import {
  applyRunSnapshot,
  blankRunSession,
  isRunSessionActive,
  runAppStore,
  type RunRequest,
} from "../model/runAppStore";
import { prepareRunPreview, projectsUsingFolder } from "./preview";

export type RunAppInput = {
  cwd: string | null | undefined;
  projectName?: string | null;
  taskId?: string | null;
  branch?: string | null;
  base?: string | null;
  headCommit?: string | null;
  sourceCommit?: string | null;
  mergedAt?: string | null;
  checkoutOnly?: boolean;
  gitUser?: GitUser;
  command?: string | null;
  skipPicker?: boolean;
};

function requestOf(input: RunAppInput): RunRequest {
  return {
    taskId: input.taskId ?? null,
    branch: input.branch ?? null,
    base: input.base ?? null,
    headCommit: input.headCommit ?? null,
    sourceCommit: input.sourceCommit ?? null,
    mergedAt: input.mergedAt ?? null,
    checkoutOnly: input.checkoutOnly === true,
    gitUser: input.gitUser ?? null,
  };
}

function detectedCommands(result: RunDetection): RunCommand[] {
  if (result.commands?.length) return result.commands;
  return result.command ? [result.command] : [];
}

export async function startRunApp(input: RunAppInput): Promise<void> {
  const folder = (input.cwd ?? "").trim();
  if (!folder) {
    toast.error(translate("projects.localPathRequired"));
    return;
  }
  if (!isAgentRuntimeAvailable()) {
    toast.error(translate("workspace.agentsUnavailable"));
    return;
  }
  const existing = runAppStore.session(folder);
  if (existing?.previewing || existing?.detecting) return;
  const direct = Boolean(input.command) && input.skipPicker === true;
  runAppStore.update(folder, (session) => ({
    projectName: input.projectName ?? session.projectName ?? null,
    pending: requestOf(input),
    picking: false,
    previewing: false,
    detecting: !direct,
    selectedCommand: input.command ?? session.selectedCommand,
    snapshot: session.snapshot?.running ? session.snapshot : null,
  }));
  runAppStore.setOverlay(folder);
  if (direct) return chooseRunCommand(input.command!);

  try {
    const detection = await detectProjectRun(folder);
    const commands = detectedCommands(detection);
    if (commands.length === 0) {
      runAppStore.update(folder, { picking: false, detecting: false, commands: [] });
      toast.error(detection.error?.trim() || translate("workspace.runAppNoCommands"));
      return;
    }
    runAppStore.update(folder, (session) => ({
      picking: true,
      detecting: false,
      commands,
      snapshot: session.snapshot?.running ? session.snapshot : null,
    }));
  } catch (failure) {
    runAppStore.update(folder, { picking: false, detecting: false });
    toast.error(agentErrorMessage(failure, translate("workspace.runAppFailed")));
  }
}

/** After a merged branch was redirected to its target, a restart checks that target out again. */
function redirectedRequest(request: RunRequest | null, target: string): RunRequest {
  return {
    ...(request ?? requestOf({ cwd: null })),
    taskId: null,
    branch: target,
    base: null,
    headCommit: null,
    mergedAt: null,
    checkoutOnly: true,
  };
}

export async function chooseRunCommand(command: string): Promise<void> {
  const folder = runAppStore.getState().overlayCwd;
  const session = folder ? runAppStore.session(folder) : undefined;
  if (!folder || !command || session?.previewing) return;
  const request = session?.pending ?? null;
  runAppStore.update(folder, { previewing: true, picking: false, detecting: false, selectedCommand: command });
  try {
    applyRunSnapshot(await stopProjectRun(folder), false);
    const preview = await prepareRunPreview(folder, request);
    runAppStore.update(folder, {
      sourceCommit: request?.sourceCommit ?? null,
      ...(preview.redirect ? { pending: redirectedRequest(request, preview.redirect) } : {}),
    });
    const started = await startProjectRun(folder, {
      taskId: preview.redirect ? null : (request?.taskId ?? null),
      forceRestart: true,
      command,
      previewReady: preview.previewReady,
    });
    applyRunSnapshot(started, true);
  } catch (failure) {
    runAppStore.update(folder, { picking: true, previewing: false, detecting: false });
    toast.error(agentErrorMessage(failure, translate("workspace.runAppPreviewFailed")));
  }
}

/** Stops the folder's run (the dialog's when none is given) and leaves the trial branch for the main line. */
export async function stopRunApp(folder?: string | null): Promise<void> {
  const cwd = folder ?? runAppStore.getState().overlayCwd;
  if (!cwd) return;
  try {
    applyRunSnapshot(await stopProjectRun(cwd), false);
    if (!(await projectsUsingFolder(cwd))) return;
    const tree = await loadGitTreeSnapshot(cwd, { fetchRemote: false });
    if (tree.current === PREVIEW_BRANCH && tree.defaultBranch) await gitCheckoutBranch(cwd, tree.defaultBranch);
  } catch (failure) {
    toast.error(agentErrorMessage(failure, translate("workspace.stopAppFailed")));
  }
}

/** Starts the dialog's run again with its last command, or shows the picker when it had none. */
export function restartRunApp(): Promise<void> {
  const folder = runAppStore.getState().overlayCwd;
  const session = folder ? runAppStore.session(folder) : undefined;
  if (!folder || !session) return Promise.resolve();
  const command = session.snapshot?.command ?? null;
  const pending = session.pending;
  return startRunApp({
    ...pending,
    cwd: folder,
    projectName: session.projectName,
    taskId: pending?.taskId ?? session.snapshot?.taskId ?? null,
    command,
    skipPicker: Boolean(command),
  });
}

export function openRunOverlay(folder?: string | null): void {
  const state = runAppStore.getState();
  const cwd = folder || state.overlayCwd || state.sessions.find(isRunSessionActive)?.cwd || state.cwd;
  if (!cwd) return;
  if (!runAppStore.session(cwd)) runAppStore.update(cwd, blankRunSession(cwd));
  runAppStore.setOverlay(cwd);
}

export function minimizeRunOverlay(): void {
  runAppStore.setOverlay(null);
}

/** Closes the dialog; a session still running, preparing or detecting only goes to the dock. */
export function closeRunOverlay(): void {
  const { overlayCwd } = runAppStore.getState();
  if (!overlayCwd) return;
  const session = runAppStore.session(overlayCwd);
  if (session && (session.snapshot?.running || session.previewing || session.detecting)) {
    minimizeRunOverlay();
    return;
  }
  runAppStore.remove(overlayCwd, null);
}
