import { useEffect } from "react";
import { useAuth } from "@/features/auth";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { useFirstViewDrawn } from "@/ui/lazy/firstView";
import { memoryGraphCache } from "./memoryGraphCacheInstance";

const RETRY_MS = 2000;
const REFRESH_MS = 700;

/** Reads the default memory graph in the background, so that it is ready before its page opens. */
export function useMemoryMapPreload() {
  const { currentAccount, user, profile } = useAuth();
  const accountId = currentAccount?.id ?? "";
  const userId = user?.id ?? "";
  const approved = profile?.status === "approved";
  const firstViewDrawn = useFirstViewDrawn();
  useEffect(() => {
    if (!accountId || !userId || !approved || !firstViewDrawn) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const attempt = () => {
      if (stopped || document.visibilityState !== "visible") return;
      memoryGraphCache.read(accountId, userId, "low").then(
        (answer) => {
          if (!stopped && !answer.ready) timer = setTimeout(attempt, RETRY_MS);
        },
        (failure: unknown) => {
          if (!stopped && !(failure instanceof DOMException && failure.name === "AbortError"))
            console.warn("Memory map preload failed", failure);
        },
      );
    };
    const refresh = () => {
      memoryGraphCache.invalidate(accountId, userId);
      clearTimeout(timer);
      timer = setTimeout(attempt, REFRESH_MS);
    };
    const onVisible = () => document.visibilityState === "visible" && refresh();
    const channel = subscribeCatchingUp(
      createUniqueChannel(`memory-map-background:${accountId}:${userId}`, backendClient).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "office_memory_graph_revisions", filter: `account_id=eq.${accountId}` },
        refresh,
      ),
      refresh,
    );
    window.addEventListener("focus", refresh);
    window.addEventListener("online", refresh);
    document.addEventListener("visibilitychange", onVisible);
    attempt();
    return () => {
      stopped = true;
      clearTimeout(timer);
      window.removeEventListener("focus", refresh);
      window.removeEventListener("online", refresh);
      document.removeEventListener("visibilitychange", onVisible);
      memoryGraphCache.dispose(accountId, userId);
      void backendClient.removeChannel(channel);
    };
  }, [accountId, userId, approved, firstViewDrawn]);
}
