import { useEffect, useState } from "react";
import { agentErrorMessage } from "@/features/agents";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { AUTONOMY_RETRY_MS } from "./model/schedulerConstants";
import { tickOfficeJobs } from "./officeJobs/officeJobs";

/**
 * The persona's own background loop beside the scheduler: at mount and every
 * 15 s (inside the desktop application) it runs the account's due office
 * jobs, then one of its learning reviews. Answers the last error text, or null.
 */
export function useOfficeJobTicker(accountId: string | null): string | null {
  const [errorText, setErrorText] = useState<string | null>(null);
  useEffect(() => {
    if (!accountId || !isDesktopApp()) return;
    const controller = new AbortController();
    const tick = async () => {
      try {
        await tickOfficeJobs(accountId, controller.signal);
        if (!controller.signal.aborted) setErrorText(null);
      } catch (error) {
        if (!controller.signal.aborted)
          setErrorText(agentErrorMessage(error, translate("autonomy.localWorkUnavailable")));
      }
    };
    void tick();
    const timer = window.setInterval(() => void tick(), AUTONOMY_RETRY_MS);
    return () => {
      controller.abort();
      window.clearInterval(timer);
    };
  }, [accountId]);
  return isDesktopApp() ? errorText : null;
}
