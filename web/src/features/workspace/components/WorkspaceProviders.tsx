import { Suspense } from "react";
import { Outlet } from "react-router";
import { useAuth } from "@/features/auth";
import { BoardWriteAccess } from "@/features/board";
import { CallsProvider } from "@/features/calls";
import { useAccountPresence } from "@/features/presence";
import { useMemberPermissions } from "@/features/team-admin";
import { AccountColumnsProvider } from "@/features/tasks";

/**
 * What every signed-in page of a window shares: the current account's board
 * columns, whether the member may change tasks on its boards, and the user's
 * calls.
 */
export function WorkspaceProviders() {
  const { currentAccount, user } = useAuth();
  const { canWriteTasks } = useMemberPermissions();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const present = useAccountPresence(accountId, userId);
  return (
    <AccountColumnsProvider accountId={accountId}>
      <BoardWriteAccess canWriteTasks={canWriteTasks}>
        <CallsProvider userId={userId} accountId={accountId} callCapable={present}>
          {/* The widget window's page and the board window load their code first. */}
          <Suspense fallback={null}>
            <Outlet />
          </Suspense>
        </CallsProvider>
      </BoardWriteAccess>
    </AccountColumnsProvider>
  );
}
