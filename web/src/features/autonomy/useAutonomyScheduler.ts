import { useEffect, useState } from "react";
import { agentErrorMessage } from "@/features/agents";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { runAutonomyTick } from "./model/autonomyTick";
import { schedulerActivity } from "@/features/autopilot";
import { startSchedulerLoop } from "./model/schedulerLoop";

/**
 * Lets this computer do the account's autonomous work for the signed-in user
 * while mounted; answers the last tick's error text, or null.
 */
export function useAutonomyScheduler(accountId: string | null, userId: string | null): string | null {
  const [errorText, setErrorText] = useState<string | null>(null);
  useEffect(() => {
    if (!accountId || !userId || !isDesktopApp()) return;
    schedulerActivity.schedulerStarted();
    const stop = startSchedulerLoop({
      runTick: (signal) => runAutonomyTick(accountId, userId, signal),
      onOutcome: (error) => {
        const text = error === null ? null : agentErrorMessage(error, translate("autonomy.unavailable"));
        setErrorText(text);
        schedulerActivity.tickEnded(text);
      },
    });
    return () => {
      stop();
      schedulerActivity.schedulerStopped();
    };
  }, [accountId, userId]);
  return isDesktopApp() ? errorText : null;
}
