import { settleWithin } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp, invokeDesktop } from "@/platform/shell/desktop";

export type DesktopEnvStatus = {
  ready: boolean;
  os: string;
  git: { installed: boolean; installHint?: string | null; downloadUrl?: string | null; error?: string | null };
  node: {
    preference: string | null;
    ready: boolean;
    bundled: { available: boolean };
    system: { available: boolean };
    error?: string | null;
  };
  docker?: { installed: boolean } | null;
};

export const SETUP_FLAGS = {
  dockerPromptSeen: "plinthwick.setup.dockerPromptSeen",
  agentsSeen: "plinthwick.setup.agentsSeen",
  permissionsSeen: "plinthwick.setup.permissionsSeen",
} as const;

const STATUS_LIMIT_MS = 6_000;
const GIT_DOWNLOAD_PAGE = "https://git-scm.com/downloads";
const OS_NAME = "linux";

function browserStatus(): DesktopEnvStatus {
  return {
    ready: true,
    os: OS_NAME,
    git: {
      installed: true,
      installHint: translate("desktop.gitInstallHint"),
      downloadUrl: GIT_DOWNLOAD_PAGE,
      error: null,
    },
    node: { preference: "bundled", ready: true, bundled: { available: true }, system: { available: false } },
  };
}

function unavailableStatus(reason: string): DesktopEnvStatus {
  return {
    ready: false,
    os: OS_NAME,
    git: { installed: false, error: translate("desktop.gitNotInstalled") },
    node: {
      preference: null,
      ready: false,
      bundled: { available: false },
      system: { available: false },
      error: reason || translate("desktop.envCheckFailed"),
    },
  };
}

/** The local environment's status; never fails: a slow or failed check reads as not ready, with the reason. */
export async function loadDesktopEnvStatus(): Promise<DesktopEnvStatus> {
  if (!isDesktopApp()) return browserStatus();
  try {
    const status = await settleWithin(invokeDesktop<DesktopEnvStatus>("desktop_env_status"), STATUS_LIMIT_MS);
    if (status === undefined) return unavailableStatus(translate("desktop.envCheckSlow"));
    return status;
  } catch (failure) {
    return unavailableStatus(failure instanceof Error ? failure.message : "");
  }
}

function flagSet(key: string, whenUnreadable: boolean): boolean {
  try {
    return window.localStorage.getItem(key) === "1";
  } catch {
    return whenUnreadable;
  }
}

/** Whether the setup wizard must run before the workspace. */
export function needsDesktopSetup(status: DesktopEnvStatus): boolean {
  if (!status.ready) return true;
  if (status.docker && !status.docker.installed && !flagSet(SETUP_FLAGS.dockerPromptSeen, true)) return true;
  if (!flagSet(SETUP_FLAGS.permissionsSeen, false)) return true;
  return !flagSet(SETUP_FLAGS.agentsSeen, true);
}
