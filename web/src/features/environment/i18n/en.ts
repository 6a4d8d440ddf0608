import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  desktop: {
    recheck: "Check again",
    envCheckSlow: "The environment check is too slow.",
    envCheckFailed: "Could not check the environment",
    gitNotInstalled: "Git is not installed.",
    gitInstallHint: "Install Git to use task branches and worktrees.",
    chooseNode: "Choose which Node.js to use.",
  },
  users: {
    videoCallDevicesDenied: "Microphone or camera permission denied",
    videoCallDevicesMissing: "Microphone or camera not available",
    videoCallDevicesUnreadable:
      "The microphone or camera cannot be started. Check that no other application is using them and review the system settings.",
    videoCallConstraintsFailed: "The camera does not support the requested capture settings.",
    videoCallCaptureFailed:
      "The microphone or camera could not be started. Try again after checking the devices and permissions.",
  },
};
