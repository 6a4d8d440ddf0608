// The project's briefing, asked for once when the panel opens and re-read
// every 15 s, one read at a time.
import { useEffect, useState } from "react";
import {
  briefingReadFailed,
  briefingStateOf,
  NO_BRIEFING,
  readBriefingJobs,
  requestBriefing,
  type BriefingScope,
  type BriefingState,
} from "./briefing";

export const BRIEFING_READ_MS = 15_000;

export type BriefingServices = { read: typeof readBriefingJobs; request: typeof requestBriefing };
const LIVE: BriefingServices = { read: readBriefingJobs, request: requestBriefing };

export function useProjectBriefing(
  scope: BriefingScope,
  services: BriefingServices = LIVE,
): BriefingState & { loaded: boolean } {
  const [state, setState] = useState<BriefingState & { loaded: boolean }>({ ...NO_BRIEFING, loaded: false });
  const { accountId, userId, projectId } = scope;
  useEffect(() => {
    let live = true;
    let reading = false;
    // A refused ask leaves no job to wait for: the panel says why instead.
    let askFailure: unknown = null;
    const refresh = () => {
      if (reading) return;
      reading = true;
      services
        .read({ accountId, userId, projectId })
        .then(([newest, completed]) => {
          if (!live) return;
          const shown = briefingStateOf(newest, completed);
          setState({ ...(askFailure && !newest ? briefingReadFailed(shown, askFailure) : shown), loaded: true });
        })
        .catch(
          (failure: unknown) =>
            live && setState((previous) => ({ ...briefingReadFailed(previous, failure), loaded: true })),
        )
        .finally(() => {
          reading = false;
        });
    };
    setState({ ...NO_BRIEFING, loaded: false });
    services
      .request({ accountId, userId, projectId })
      .catch((failure: unknown) => {
        askFailure = failure;
      })
      .finally(refresh);
    const timer = window.setInterval(refresh, BRIEFING_READ_MS);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [accountId, userId, projectId, services]);
  return state;
}
