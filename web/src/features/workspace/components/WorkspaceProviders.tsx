import { Suspense } from "react";
import { Outlet } from "react-router";
import { useAuth } from "@/features/auth";
import { CallsProvider } from "@/features/calls";
import { useAccountPresence } from "@/features/presence";
import { AccountColumnsProvider } from "@/features/tasks";

/** What every signed-in page of a window shares: the current account's board columns and the user's calls. */
export function WorkspaceProviders() {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const present = useAccountPresence(accountId, userId);
  return (
    <AccountColumnsProvider accountId={accountId}>
      <CallsProvider userId={userId} accountId={accountId} callCapable={present}>
        {/* The widget window's page and the board window load their code first. */}
        <Suspense fallback={null}>
          <Outlet />
        </Suspense>
      </CallsProvider>
    </AccountColumnsProvider>
  );
}
