import { useEffect } from "react";
import { useAuth } from "@/features/auth";
import { setDelegatedMergeRoad } from "@/features/git";
import { isDesktopApp } from "@/platform/shell/desktop";
import { delegateColumnMerge } from "../remote/delegateColumnMerge";
import { watchRemoteAgentRuns } from "../remote/remoteRunObserver";
import { startDesktopRunnerService } from "./runnerService";

/**
 * Serves this computer as a runner of the signed-in user inside the desktop
 * application, shows the runs other computers do for the account, and gives
 * every page the road to merge on a runner; renders nothing.
 */
export function DesktopRunnerServiceHost() {
  const { user, currentAccount } = useAuth();
  const userId = user?.id ?? null;
  const accountId = currentAccount?.id ?? null;
  useEffect(() => {
    setDelegatedMergeRoad(delegateColumnMerge);
    return () => setDelegatedMergeRoad(null);
  }, []);
  useEffect(() => {
    if (!userId || !accountId) return;
    return watchRemoteAgentRuns(accountId);
  }, [userId, accountId]);
  useEffect(() => {
    if (!userId || !isDesktopApp()) return;
    const service = startDesktopRunnerService(userId);
    return () => void service.stop();
  }, [userId]);
  return null;
}
