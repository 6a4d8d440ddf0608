// The page-wide git tree of each project folder. The board, the task views
// and the workspace panel share one read per folder: refreshes of a folder
// coalesce, and a newer generation (an explicit refresh or the tree an
// operation answered) wins over any read that started before it.
import { translate } from "@/platform/i18n/translator";
import { loadGitTreeSnapshot, type GitTreeSnapshot } from "../api";
import { errorText } from "./errorText";

/** An automatic refresh skips a tree younger than this. */
export const GIT_TREE_MIN_AGE_MS = 15_000;

interface FolderState {
  tree: GitTreeSnapshot | null;
  at: number;
  generation: number;
  error: string | null;
  loading: boolean;
  inFlight: { generation: number; promise: Promise<void> } | null;
}

const folders = new Map<string, FolderState>();
const listeners = new Set<() => void>();

function stateOf(folder: string): FolderState {
  let state = folders.get(folder);
  if (!state) {
    state = { tree: null, at: 0, generation: 0, error: null, loading: false, inFlight: null };
    folders.set(folder, state);
  }
  return state;
}

let version = 0;

function notify() {
  version += 1;
  for (const listener of [...listeners]) listener();
}

function store(state: FolderState, tree: GitTreeSnapshot | null) {
  state.tree = tree;
  state.at = Date.now();
}

async function readTree(folder: string, state: FolderState, generation: number): Promise<void> {
  try {
    const local = await loadGitTreeSnapshot(folder, { fetchRemote: false });
    if (state.generation !== generation) return;
    store(state, local);
    state.error = null;
    notify();
    if (!local.hasRemote) return;
    const fetched = await loadGitTreeSnapshot(folder, { fetchRemote: true });
    if (state.generation !== generation) return;
    store(state, fetched);
    state.error = fetched.remoteError?.trim() || null;
  } catch (error) {
    if (state.generation === generation) state.error = errorText(error, translate("workspace.treeReadFailed"));
  }
}

/** Reads the folder's tree (without, then with a remote fetch); concurrent callers share one read. */
export function refreshGitTree(folder: string, options: { minAgeMs?: number } = {}): Promise<void> {
  const state = stateOf(folder);
  const minAgeMs = options.minAgeMs ?? 0;
  if (minAgeMs > 0 && state.tree && Date.now() - state.at < minAgeMs) return Promise.resolve();
  if (state.inFlight && state.inFlight.generation === state.generation) return state.inFlight.promise;
  const generation = state.generation;
  state.loading = true;
  notify();
  const promise = readTree(folder, state, generation).finally(() => {
    if (state.inFlight?.promise === promise) {
      state.inFlight = null;
      state.loading = false;
    }
    notify();
  });
  state.inFlight = { generation, promise };
  return promise;
}

/** Drops whatever reads are running and reads the folder again. */
export function invalidateGitTree(folder: string): Promise<void> {
  stateOf(folder).generation += 1;
  return refreshGitTree(folder);
}

export function cachedGitTree(folder: string): GitTreeSnapshot | null {
  return folders.get(folder)?.tree ?? null;
}

/** The tree only when no read runs and the last one did not fail. */
export function settledGitTree(folder: string): GitTreeSnapshot | null {
  const state = folders.get(folder);
  return state && !state.loading && !state.error ? state.tree : null;
}

export function gitTreeError(folder: string): string | null {
  return folders.get(folder)?.error ?? null;
}

export function isGitTreeLoading(folder: string): boolean {
  return folders.get(folder)?.loading ?? false;
}

/** Stores the tree an operation answered; reads that started earlier can no longer overwrite it. */
export function setCachedGitTree(folder: string, tree: GitTreeSnapshot | null): void {
  const state = stateOf(folder);
  state.generation += 1;
  store(state, tree);
  state.error = null;
  notify();
}

/** Grows on every change, for readers that cache what they derived from the trees. */
export function gitTreeCacheVersion(): number {
  return version;
}

export function subscribeGitTreeCache(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
