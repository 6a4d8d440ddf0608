import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { backendClient } from "@/platform/backend";
import { isReloadNotice, type SystemNotice } from "@/platform/backend/missedChanges";
import { translate } from "@/platform/i18n/translator";
import { toast } from "@/features/toasts";
import { moveAccountColumn, removeAccountColumn, saveAccountColumn, takeAccountColumns } from "../api/accountColumns";
import { buildBoardColumnConfig, type AccountColumn, type BoardColumnConfig } from "../model/columnConfig";
import { columnDefinition, type ColumnDefinition } from "../model/columnDefs";
import type { ColumnDraft } from "../model/columnDraft";

export interface AccountColumnsValue {
  columns: AccountColumn[];
  defs: ColumnDefinition[];
  columnIds: string[];
  agentMap: BoardColumnConfig;
  loading: boolean;
  createColumn(draft: ColumnDraft): Promise<AccountColumn>;
  saveColumn(id: string, draft: ColumnDraft): Promise<AccountColumn>;
  removeColumn(id: string): Promise<void>;
  moveColumn(id: string, delta: -1 | 1): Promise<void>;
  reload(): Promise<void>;
}

type Loaded = { accountId: string; columns: AccountColumn[] };

function failureText(failure: unknown): string {
  return (failure instanceof Error && failure.message.trim()) || translate("account.saveFailed");
}

/**
 * The columns of one account, kept current: a load whose account or
 * generation is no longer the newest is dropped, and every change of the
 * account's columns (and the subscription itself) loads again.
 */
export function useAccountColumnsState(accountId: string | null): AccountColumnsValue {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const generation = useRef(0);
  const currentAccount = useRef(accountId);
  currentAccount.current = accountId;

  const reload = useCallback(async () => {
    if (!accountId) return;
    const mine = ++generation.current;
    try {
      const columns = await takeAccountColumns(accountId);
      if (mine !== generation.current || currentAccount.current !== accountId) return;
      // The same rows again (the subscription's own reload) keep the value, so no board draws again for nothing.
      setLoaded((current) =>
        current?.accountId === accountId && JSON.stringify(current.columns) === JSON.stringify(columns)
          ? current
          : { accountId, columns },
      );
    } catch (failure) {
      if (mine === generation.current) toast.error(failureText(failure));
    }
  }, [accountId]);

  useEffect(() => {
    if (!accountId) return;
    void reload();
    const filter = `account_id=eq.${accountId}`;
    const channel = backendClient
      .channel(`account-columns:${accountId}`)
      .on(
        "postgres_changes",
        { event: "INSERT", schema: "public", table: "account_columns", filter },
        () => void reload(),
      )
      .on(
        "postgres_changes",
        { event: "UPDATE", schema: "public", table: "account_columns", filter },
        () => void reload(),
      )
      .on("postgres_changes", { event: "DELETE", schema: "public", table: "account_columns" }, () => void reload())
      // each (re)join reads the columns; so does the server's notice of missed changes
      .on("system", {}, (notice: SystemNotice) => {
        if (isReloadNotice(notice)) void reload();
      })
      .subscribe((status) => {
        if (status === "SUBSCRIBED") void reload();
      });
    return () => {
      generation.current += 1;
      void backendClient.removeChannel(channel);
    };
  }, [accountId, reload]);

  const columns = useMemo(() => (loaded && loaded.accountId === accountId ? loaded.columns : []), [loaded, accountId]);
  const afterWrite = useCallback(
    async <T,>(write: Promise<T>): Promise<T> => {
      const result = await write;
      await reload();
      return result;
    },
    [reload],
  );

  return useMemo(
    () => ({
      columns,
      defs: columns.map(columnDefinition),
      columnIds: columns.map((column) => columnDefinition(column).id),
      agentMap: buildBoardColumnConfig(columns),
      loading: Boolean(accountId) && loaded?.accountId !== accountId,
      createColumn: (draft) => afterWrite(saveAccountColumn(accountId, null, draft)),
      saveColumn: (id, draft) => afterWrite(saveAccountColumn(accountId, id, draft)),
      removeColumn: (id) => afterWrite(removeAccountColumn(accountId, id)),
      moveColumn: (id, delta) => afterWrite(moveAccountColumn(accountId, id, delta)),
      reload,
    }),
    [columns, accountId, loaded, afterWrite, reload],
  );
}

const AccountColumnsContext = createContext<AccountColumnsValue | null>(null);

/** One per window, given the current account: its columns for every board view below it. */
export function AccountColumnsProvider({ accountId, children }: { accountId: string | null; children: ReactNode }) {
  const value = useAccountColumnsState(accountId);
  return <AccountColumnsContext.Provider value={value}>{children}</AccountColumnsContext.Provider>;
}

export function useAccountColumns(): AccountColumnsValue {
  const value = useContext(AccountColumnsContext);
  if (!value) throw new Error("AccountColumnsProvider mancante");
  return value;
}
