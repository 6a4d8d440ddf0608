import { useEffect } from "react";
import { useAuth } from "@/features/auth";
import { isDesktopApp } from "@/platform/shell/desktop";
import { startDesktopRunnerService } from "./runnerService";

/** Serves this computer as a runner of the signed-in user, inside the desktop application; renders nothing. */
export function DesktopRunnerServiceHost() {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  useEffect(() => {
    if (!userId || !isDesktopApp()) return;
    const service = startDesktopRunnerService(userId);
    return () => void service.stop();
  }, [userId]);
  return null;
}
