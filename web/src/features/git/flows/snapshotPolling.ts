import { useCallback, useEffect, useRef, useState } from "react";
import { agentErrorMessage } from "@/features/agents";
import { gitBranchSnapshot, gitSnapshot, type GitSnapshot } from "../api";

export const WORKING_SNAPSHOT_INTERVAL_MS = 10_000;
export const BRANCH_SNAPSHOT_INTERVAL_MS = 2_000;

export interface RefreshOptions {
  /** A background read: no loading flag, and skipped while another read of the same key runs. */
  silent?: boolean;
  fetchRemote?: boolean;
}

export interface PolledSnapshot {
  snapshot: GitSnapshot | null;
  loading: boolean;
  refresh: (options?: RefreshOptions) => Promise<void>;
}

function pageHidden(): boolean {
  return typeof document !== "undefined" && document.visibilityState === "hidden";
}

// Reads in flight per key, shared by every view of the page, so two views of
// one folder never poll it twice at once.
const inFlight = new Set<string>();

interface PollSpec {
  /** Null while the inputs are incomplete: nothing is read and the snapshot is cleared. */
  key: string | null;
  intervalMs: number;
  read: (fetchRemote: boolean) => Promise<GitSnapshot>;
  /** The snapshot a failed read leaves, or null to keep the previous one. */
  failed: (error: unknown) => GitSnapshot | null;
  firstFetchRemote: boolean;
}

function usePolledSnapshot(spec: PollSpec): PolledSnapshot {
  const [snapshot, setSnapshot] = useState<GitSnapshot | null>(null);
  const [loading, setLoading] = useState(false);
  const sequence = useRef(0);
  const specRef = useRef(spec);
  useEffect(() => {
    specRef.current = spec;
  });
  const { key, intervalMs, firstFetchRemote } = spec;

  const refresh = useCallback(
    async (options: RefreshOptions = {}) => {
      if (key === null) return;
      if (options.silent && inFlight.has(key)) return;
      const ticket = ++sequence.current;
      inFlight.add(key);
      if (!options.silent) setLoading(true);
      try {
        const next = await specRef.current.read(options.fetchRemote === true);
        if (ticket === sequence.current) setSnapshot(next);
      } catch (error) {
        const fallback = specRef.current.failed(error);
        if (ticket === sequence.current && fallback) setSnapshot(fallback);
      } finally {
        inFlight.delete(key);
        if (ticket === sequence.current) setLoading(false);
      }
    },
    [key],
  );

  useEffect(() => {
    // New inputs: answers still on their way belong to the old ones.
    sequence.current += 1;
    setSnapshot(null);
    setLoading(false);
    if (key === null) return;
    if (!pageHidden()) void refresh({ fetchRemote: firstFetchRemote });
    const backgroundRead = () => {
      if (!pageHidden()) void refresh({ silent: true });
    };
    const timer = setInterval(backgroundRead, intervalMs);
    document.addEventListener("visibilitychange", backgroundRead);
    return () => {
      sequence.current += 1;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", backgroundRead);
    };
  }, [key, intervalMs, firstFetchRemote, refresh]);

  return { snapshot, loading, refresh };
}

/** The working tree of a git project's folder, read every 10 seconds while the page is visible. */
export function useGitSnapshot(cwd: string | null | undefined, enabled: boolean): PolledSnapshot {
  const folder = (cwd ?? "").trim();
  return usePolledSnapshot({
    key: enabled && folder ? JSON.stringify(["working", folder]) : null,
    intervalMs: WORKING_SNAPSHOT_INTERVAL_MS,
    read: () => gitSnapshot(folder),
    failed: () => null,
    firstFetchRemote: false,
  });
}

/** A branch against its base, read every 2 seconds; only the first read fetches from the remote. */
export function useBranchSnapshot(
  cwd: string | null | undefined,
  branch: string | null | undefined,
  base: string | null | undefined,
  enabled: boolean,
  taskId?: string | null,
): PolledSnapshot {
  const folder = (cwd ?? "").trim();
  const complete = enabled && folder && branch && base;
  return usePolledSnapshot({
    key: complete ? JSON.stringify(["branch", folder, branch, base, taskId ?? null]) : null,
    intervalMs: BRANCH_SNAPSHOT_INTERVAL_MS,
    read: (fetchRemote) => gitBranchSnapshot(folder, branch!, base, taskId ?? null, { fetchRemote }),
    failed: (error) => ({ branch: branch!, base, files: [], diff: "", error: agentErrorMessage(error) }),
    firstFetchRemote: true,
  });
}
