import { useCallback, useEffect, useSyncExternalStore } from "react";
import type { GitTreeSnapshot } from "../api";
import {
  cachedGitTree,
  gitTreeError,
  GIT_TREE_MIN_AGE_MS,
  isGitTreeLoading,
  refreshGitTree,
  setCachedGitTree,
  subscribeGitTreeCache,
} from "../model/gitTreeCache";

export interface GitTreeState {
  tree: GitTreeSnapshot | null;
  loading: boolean;
  error: string | null;
  refresh: (options?: { minAgeMs?: number }) => Promise<void>;
  setTree: (tree: GitTreeSnapshot | null) => void;
}

/**
 * The cached git tree of a folder, refreshed on mount unless it is recent.
 * The caller decides whether the folder is a git project's folder of this
 * user; without a folder or while disabled nothing is read.
 */
export function useGitTree(folder: string | null | undefined, enabled = true): GitTreeState {
  const active = enabled && !!folder;
  const key = active ? folder : "";
  const tree = useSyncExternalStore(subscribeGitTreeCache, () => (key ? cachedGitTree(key) : null));
  const loading = useSyncExternalStore(subscribeGitTreeCache, () => (key ? isGitTreeLoading(key) : false));
  const error = useSyncExternalStore(subscribeGitTreeCache, () => (key ? gitTreeError(key) : null));

  useEffect(() => {
    if (key) void refreshGitTree(key, { minAgeMs: GIT_TREE_MIN_AGE_MS });
  }, [key]);

  const refresh = useCallback(
    (options?: { minAgeMs?: number }) => (key ? refreshGitTree(key, options) : Promise.resolve()),
    [key],
  );
  const setTree = useCallback(
    (next: GitTreeSnapshot | null) => {
      if (key) setCachedGitTree(key, next);
    },
    [key],
  );
  return { tree, loading, error, refresh, setTree };
}
