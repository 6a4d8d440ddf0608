import { Suspense } from "react";
import { Outlet } from "react-router";
import { useAuth } from "@/features/auth";
import { BoardWriteAccess } from "@/features/board";
import { useMemberPermissions } from "@/features/team-admin";
import { AccountColumnsProvider } from "@/features/tasks";

/**
 * What every signed-in page of a window shares: the current account's board
 * columns, and whether the member may change tasks on its boards.
 */
export function WorkspaceProviders() {
  const { currentAccount } = useAuth();
  const { canWriteTasks } = useMemberPermissions();
  return (
    <AccountColumnsProvider accountId={currentAccount?.id ?? null}>
      <BoardWriteAccess canWriteTasks={canWriteTasks}>
        {/* The widget window's page and the board window load their code first. */}
        <Suspense fallback={null}>
          <Outlet />
        </Suspense>
      </BoardWriteAccess>
    </AccountColumnsProvider>
  );
}
