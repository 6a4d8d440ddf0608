import { useMemo } from "react";
import { useAuth } from "@/features/auth";
import { forgetTearOffBoard, openInMainWindow } from "@/features/board";
import { toast } from "@/features/toasts";
import type { ProjectPageExits } from "./useProjectPageActions";

function reportFailure(failure: unknown) {
  toast.error(failure instanceof Error ? failure.message : String(failure));
}

/**
 * Where a project page inside a tear-off board window goes once an action
 * is done, its window keeping its own address: pages of the workspace open
 * in the main window, and a deleted project's board leaves the window
 * (which closes once it holds no board).
 */
export function useBoardWindowExits(projectId: string): ProjectPageExits {
  const { user, currentAccount } = useAuth();
  const userId = user?.id ?? null;
  const accountId = currentAccount?.id ?? null;
  return useMemo(
    () => ({
      openPage: (path) => void openInMainWindow(path).catch(reportFailure),
      leaveDeletedProject: () => void forgetTearOffBoard({ userId, accountId }, projectId).catch(reportFailure),
    }),
    [projectId, userId, accountId],
  );
}
