import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { backendClient, isAccessDeniedError, isNetworkError } from "@/platform/backend";
import { isReloadNotice, type SystemNotice } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";
import type { OfficeStructure } from "./officeTypes";
import { officeFirstReads } from "./firstReads";
import { createCoalescingLoad, withNetworkRetries } from "./retryingLoader";

const POLL_MS = 10_000;
const REALTIME_DEBOUNCE_MS = 50;

export type StructureState = {
  scope: string | null;
  accountId: string | null;
  data: OfficeStructure | null;
  error: string | null;
  loading: boolean;
  refresh: () => Promise<void>;
};

/** The failure's text: the office's own for network failures, else the backend's message. */
export function officeLoadErrorText(failure: unknown): string {
  if (isNetworkError(failure)) return translate("office.unreachable");
  return failure instanceof Error ? failure.message : String(failure);
}

/** The account's office structure, kept current by polling, focus and the structure's realtime revisions. */
export function useOfficeStructure(): StructureState {
  const { currentAccount, user } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const scope = accountId && user ? `${accountId}:${user.id}` : null;
  const [state, setState] = useState<{
    scope: string | null;
    data: OfficeStructure | null;
    error: string | null;
    received: boolean;
  }>({
    scope: null,
    data: null,
    error: null,
    received: false,
  });
  const loaderRef = useRef<ReturnType<typeof createCoalescingLoad> | null>(null);

  useEffect(() => {
    if (!scope || !accountId) return;
    setState({ scope, data: null, error: null, received: false });
    const loader = createCoalescingLoad(async (isCurrent) => {
      try {
        const data = await withNetworkRetries(() =>
          officeFirstReads.read<OfficeStructure>("office_get_structure", accountId),
        );
        if (isCurrent()) setState({ scope, data, error: null, received: true });
      } catch (failure) {
        if (!isCurrent()) return;
        const denied = isAccessDeniedError(failure);
        setState((previous) => ({
          scope,
          data: denied || previous.scope !== scope ? null : previous.data,
          error: officeLoadErrorText(failure),
          received: true,
        }));
      }
    });
    loaderRef.current = loader;
    void loader.load();
    const poll = setInterval(() => {
      if (document.visibilityState === "visible") void loader.load();
    }, POLL_MS);
    const onFocus = () => void loader.load();
    const onVisible = () => {
      if (document.visibilityState === "visible") void loader.load();
    };
    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisible);
    let debounce: ReturnType<typeof setTimeout> | null = null;
    const channel = createUniqueChannel(`office-structure:${scope}`, backendClient)
      .on(
        "postgres_changes" as never,
        {
          event: "*",
          schema: "public",
          table: "office_structure_revisions",
          filter: `account_id=eq.${accountId}`,
        } as never,
        () => {
          officeFirstReads.drop();
          if (debounce) clearTimeout(debounce);
          debounce = setTimeout(() => void loader.load(), REALTIME_DEBOUNCE_MS);
        },
      )
      // each (re)join reads the structure; so does the server's notice of missed changes
      .on("system", {}, (notice: SystemNotice) => {
        if (!isReloadNotice(notice)) return;
        officeFirstReads.drop();
        void loader.load();
      })
      .subscribe((status: string) => {
        if (status === "SUBSCRIBED") void loader.load();
      });
    return () => {
      loader.cancel();
      loaderRef.current = null;
      clearInterval(poll);
      if (debounce) clearTimeout(debounce);
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisible);
      void backendClient.removeChannel(channel);
    };
  }, [scope, accountId]);

  const refresh = useCallback(() => loaderRef.current?.load() ?? Promise.resolve(), []);
  const current = state.scope === scope;
  return {
    scope,
    accountId,
    data: current ? state.data : null,
    error: current ? state.error : null,
    loading: !!scope && !(current && state.received),
    refresh,
  };
}
