import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { translate } from "@/platform/i18n/translator";
import { listIdeaTables } from "../api/services";
import { IDEA_PAGE_SIZE, mergeIdeaPage, SESSION_DELETED_EVENT, type IdeaTable } from "./ideaTables";

type State = { scope: string; tables: IdeaTable[]; loading: boolean; more: boolean; error: string | null };

/** The account's creative tables, newest first, a page of 24 at a time. */
export function useIdeaTables() {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const userId = user?.id ?? null;
  const scope = `${accountId ?? ""}:${userId ?? ""}`;
  const [state, setState] = useState<State>({ scope, tables: [], loading: true, more: false, error: null });
  const sequence = useRef(0);
  const busy = useRef(false);
  const tablesRef = useRef<IdeaTable[]>([]);

  const load = useCallback(
    async (after: IdeaTable | null) => {
      if (!accountId || !userId) return;
      if (after && busy.current) return;
      const mine = ++sequence.current;
      busy.current = true;
      setState((current) => ({ ...current, loading: true }));
      try {
        const page = (await listIdeaTables<IdeaTable[]>(after?.created_at ?? null, after?.id ?? null)) ?? [];
        if (mine !== sequence.current) return;
        const tables = mergeIdeaPage(tablesRef.current, page, !after);
        tablesRef.current = tables;
        setState({ scope, tables, loading: false, more: page.length === IDEA_PAGE_SIZE, error: null });
      } catch (failure) {
        if (mine !== sequence.current) return;
        const error = failure instanceof Error && failure.message ? failure.message : translate("ideas.loadFailed");
        setState((current) => ({ ...current, loading: false, error }));
      } finally {
        if (mine === sequence.current) busy.current = false;
      }
    },
    [accountId, userId, scope],
  );

  useEffect(() => {
    tablesRef.current = [];
    setState({ scope, tables: [], loading: true, more: false, error: null });
    void load(null);
    return () => {
      sequence.current += 1;
      busy.current = false;
    };
  }, [scope, load]);

  useEffect(() => {
    const onDeleted = (event: Event) => {
      const sessionId = (event as CustomEvent<{ sessionId?: string }>).detail?.sessionId;
      sequence.current += 1;
      busy.current = false;
      tablesRef.current = tablesRef.current.filter((table) => table.id !== sessionId);
      setState((current) => ({ ...current, tables: tablesRef.current }));
      void load(null);
    };
    window.addEventListener(SESSION_DELETED_EVENT, onDeleted);
    return () => window.removeEventListener(SESSION_DELETED_EVENT, onDeleted);
  }, [load]);

  const tables = state.scope === scope ? state.tables : [];
  return {
    scope,
    tables,
    loading: state.scope === scope ? state.loading : true,
    more: state.more,
    error: state.error,
    refresh: () => load(null),
    loadMore: () => load(tables[tables.length - 1] ?? null),
  };
}
