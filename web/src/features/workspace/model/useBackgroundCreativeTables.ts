import { useMemo, useSyncExternalStore } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { backgroundCreativeTables, subscribeBackgroundCreativeTables } from "./backgroundCreativeTables";

/** The signed-in user's background tables in the current account, and the way back to one. */
export function useBackgroundCreativeTables() {
  const navigate = useNavigate();
  const { user, currentAccount } = useAuth();
  const all = useSyncExternalStore(subscribeBackgroundCreativeTables, backgroundCreativeTables);
  const tables = useMemo(
    () => all.filter((entry) => entry.userId === user?.id && entry.accountId === currentAccount?.id),
    [all, user?.id, currentAccount?.id],
  );
  const openTable = (sessionId: string) => navigate(`/dashboard?creativeSession=${encodeURIComponent(sessionId)}`);
  return { tables, openTable };
}
