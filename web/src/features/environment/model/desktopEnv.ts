import { settleWithin } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";
import { isDesktopApp, invokeDesktop, withDesktopEvent } from "@/platform/shell/desktop";

export type NodeBinary = { available: boolean; path?: string | null; version?: string | null };

export type DesktopEnvStatus = {
  ready: boolean;
  os: string;
  git: {
    installed: boolean;
    path?: string | null;
    version?: string | null;
    installHint?: string | null;
    downloadUrl?: string | null;
    error?: string | null;
  };
  node: {
    preference: string | null;
    ready: boolean;
    bundled: NodeBinary;
    system: NodeBinary;
    error?: string | null;
  };
  docker?: {
    installed: boolean;
    running?: boolean;
    path?: string | null;
    version?: string | null;
    downloadUrl?: string | null;
    error?: string | null;
  } | null;
};

/** The tools `installEnvTool` can install or start. */
export type EnvTool = "git" | "docker" | "docker-start" | "node-system" | "node-bundled";

export type DesktopEnvInstallResult = { status: DesktopEnvStatus; pending: boolean; error: string | null };

export type NodePreference = "system" | "bundled";

export const SETUP_FLAGS = {
  dockerPromptSeen: "plinthwick.setup.dockerPromptSeen",
  agentsSeen: "plinthwick.setup.agentsSeen",
  permissionsSeen: "plinthwick.setup.permissionsSeen",
} as const;

const STATUS_LIMIT_MS = 6_000;
const GIT_DOWNLOAD_PAGE = "https://git-scm.com/downloads";
export const NODE_DOWNLOAD_PAGE = "https://nodejs.org/en/download";
const OS_NAME = "linux";

/** The git record shown when no native status can be had. */
export function missingGitStatus(): DesktopEnvStatus["git"] {
  return {
    installed: false,
    installHint: translate("desktop.gitInstallHint"),
    downloadUrl: GIT_DOWNLOAD_PAGE,
    error: translate("desktop.gitNotInstalled"),
  };
}

function browserStatus(): DesktopEnvStatus {
  return {
    ready: true,
    os: OS_NAME,
    git: { ...missingGitStatus(), installed: true, error: null },
    node: { preference: "bundled", ready: true, bundled: { available: true }, system: { available: false } },
  };
}

/** The status of an environment that could not be checked, with the reason (no Docker record). */
export function unavailableEnvStatus(reason?: string): DesktopEnvStatus {
  return {
    ready: false,
    os: OS_NAME,
    git: missingGitStatus(),
    node: {
      preference: null,
      ready: false,
      bundled: { available: false },
      system: { available: false },
      error: reason || translate("desktop.chooseNode"),
    },
  };
}

/** The local environment's status; never fails: a slow or failed check reads as not ready, with the reason. */
export async function loadDesktopEnvStatus(): Promise<DesktopEnvStatus> {
  if (!isDesktopApp()) return browserStatus();
  try {
    const status = await settleWithin(invokeDesktop<DesktopEnvStatus>("desktop_env_status"), STATUS_LIMIT_MS);
    if (status === undefined) return unavailableEnvStatus(translate("desktop.envCheckSlow"));
    return status;
  } catch (failure) {
    return unavailableEnvStatus(failure instanceof Error ? failure.message : translate("desktop.envCheckFailed"));
  }
}

/** Stores the Node.js runtime kind the agents use; answers the fresh status. */
export function chooseNodeRuntime(preference: NodePreference): Promise<DesktopEnvStatus> {
  return invokeDesktop<DesktopEnvStatus>("desktop_env_choose_node", { preference, path: null });
}

/**
 * Installs or starts one tool; every non-empty progress line of the run
 * reaches `onLine` trimmed. Rejects while another installation runs.
 */
export function installEnvTool(tool: EnvTool, onLine: (line: string) => void): Promise<DesktopEnvInstallResult> {
  return withDesktopEvent<{ tool?: string; line?: string }, DesktopEnvInstallResult>(
    DESKTOP_EVENTS.desktopEnvLog,
    (event) => {
      const line = typeof event.payload?.line === "string" ? event.payload.line.trim() : "";
      if (line) onLine(line);
    },
    () => invokeDesktop<DesktopEnvInstallResult>("desktop_env_install", { tool }),
  );
}

/** Whether a marker is set; `whenUnreadable` answers when the storage cannot be read. */
export function setupFlagSet(key: string, whenUnreadable: boolean): boolean {
  try {
    return window.localStorage.getItem(key) === "1";
  } catch {
    return whenUnreadable;
  }
}

export function setSetupFlag(key: string): void {
  try {
    window.localStorage.setItem(key, "1");
  } catch {
    // A marker that cannot be stored only shows the wizard again next time.
  }
}

/** Whether the setup wizard must run before the workspace. */
export function needsSetupWizard(status: DesktopEnvStatus): boolean {
  if (!status.ready) return true;
  if (status.docker && !status.docker.installed && !setupFlagSet(SETUP_FLAGS.dockerPromptSeen, true)) return true;
  if (!setupFlagSet(SETUP_FLAGS.permissionsSeen, false)) return true;
  return !setupFlagSet(SETUP_FLAGS.agentsSeen, true);
}
