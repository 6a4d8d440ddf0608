import { Suspense } from "react";
import { Outlet } from "react-router";
import { useAuth } from "@/features/auth";
import { AccountColumnsProvider } from "@/features/tasks";

/** What every signed-in page of a window shares: the current account's board columns. */
export function WorkspaceProviders() {
  const { currentAccount } = useAuth();
  return (
    <AccountColumnsProvider accountId={currentAccount?.id ?? null}>
      {/* The widget window's page and the board window load their code first. */}
      <Suspense fallback={null}>
        <Outlet />
      </Suspense>
    </AccountColumnsProvider>
  );
}
