import { useCallback, useEffect, useState } from "react";
import { useAuth } from "@/features/auth";

export const ACCOUNT_UNAVAILABLE = "Account non disponibile";

/**
 * Rows of the current account read through `load`, read again on reload;
 * a failed read keeps the rows shown before it.
 */
export function useAccountRows<T>(load: (accountId: string) => Promise<T[]>) {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const [rows, setRows] = useState<T[]>([]);
  const [loading, setLoading] = useState(false);

  const reload = useCallback(async () => {
    if (!accountId) return setRows([]);
    setLoading(true);
    try {
      setRows(await load(accountId));
    } finally {
      setLoading(false);
    }
  }, [accountId, load]);

  useEffect(() => {
    void reload().catch(() => undefined);
  }, [reload]);

  /** The account and user a write acts for; without them it fails with "Account non disponibile". */
  const owner = () => {
    if (!accountId || !user) throw new Error(ACCOUNT_UNAVAILABLE);
    return { account_id: accountId, created_by: user.id };
  };

  return { rows, loading, reload, owner };
}
