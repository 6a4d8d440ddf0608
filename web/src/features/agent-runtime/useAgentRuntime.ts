import { useEffect, useSyncExternalStore } from "react";
import { isDesktopApp } from "@/platform/shell/desktop";
import { refreshStoredKey } from "@/platform/store/persistentStore";
import { RUNTIME_STORE_KEY } from "./model/runState";
import { resumeAgentRuntime } from "./resumeRuns";
import { agentRuntime, agentRuntimeSnapshot, isBoardWindow, subscribeAgentRuntime } from "./runtime";

const BOARD_WINDOW_REFRESH_MS = 2000;

/** The runtime snapshot, re-rendering on every change. */
export function useAgentRuntime() {
  return useSyncExternalStore(subscribeAgentRuntime, agentRuntimeSnapshot, agentRuntimeSnapshot);
}

/**
 * A tear-off board window learns of runs started elsewhere through the
 * local store: it re-reads the runtime key every 2 s and on focus, and
 * rebuilds its view on each change of that key.
 */
export function useBoardWindowRuntimeSync(): void {
  useEffect(() => {
    if (!isDesktopApp() || !isBoardWindow()) return;
    const refresh = () => refreshStoredKey(RUNTIME_STORE_KEY);
    const onStorage = (event: StorageEvent) => {
      if (event.key === RUNTIME_STORE_KEY) agentRuntime.syncFromStorage();
    };
    const timer = setInterval(refresh, BOARD_WINDOW_REFRESH_MS);
    window.addEventListener("focus", refresh);
    window.addEventListener("storage", onStorage);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", refresh);
      window.removeEventListener("storage", onStorage);
    };
  }, []);
}

/** Mounted once by the main window's application, after its toaster: follows the runs a reload interrupted. */
export function useAgentRuntimeResume(): void {
  useEffect(() => {
    void resumeAgentRuntime();
  }, []);
}
