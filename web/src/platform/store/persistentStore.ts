import { invokeDesktop, isDesktopApp, listenDesktop, asError, desktopErrorCode } from "@/platform/shell/desktop";
import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";

/** Window event carrying, as its detail, the text of a failed background write. */
export const PERSISTENT_STORAGE_ERROR_EVENT = "plinthwick-persistent-storage-error";
export const STORE_CHANGED_EVENT = DESKTOP_EVENTS.persistentStorageChanged;
/** Whether a failure is the native store's compare-and-write conflict (another window wrote first). */
export function isStoreConflict(failure: unknown): boolean {
  return desktopErrorCode(failure) === "store-conflict";
}

const NOT_INITIALIZED = "SQLite storage has not been initialized";
const BROWSER_SAVE_FAILED = "Salvataggio non riuscito. Verifica lo spazio disponibile nel browser.";

export type StoreChange = { key: string; value: string | null; revision: number };
type Snapshot = { entries: Record<string, string>; revision: number };

type MirrorState = {
  mirror: Map<string, string>;
  pendingValues: Map<string, string | null>;
  pendingCounts: Map<string, number>;
  keyRevisions: Map<string, number>;
  baseRevision: number;
  highestRevision: number;
  loaded: boolean;
  loading: Promise<void> | null;
  writeQueue: Promise<void>;
  updateChains: Map<string, Promise<unknown>>;
};

let mirrorState: MirrorState | null = null;

function state(): MirrorState {
  mirrorState ??= {
    mirror: new Map(),
    pendingValues: new Map(),
    pendingCounts: new Map(),
    keyRevisions: new Map(),
    baseRevision: 0,
    highestRevision: 0,
    loaded: false,
    loading: null,
    writeQueue: Promise.resolve(),
    updateChains: new Map(),
  };
  return mirrorState;
}

function requireStoreLoaded(): MirrorState {
  const current = state();
  if (!current.loaded) throw new Error(NOT_INITIALIZED);
  return current;
}

function asChange(value: unknown): StoreChange {
  const change = value as Partial<StoreChange> | null;
  if (!change || typeof change.key !== "string" || typeof change.revision !== "number") {
    throw new Error("Risposta non valida dall’archivio locale");
  }
  return { key: change.key, value: typeof change.value === "string" ? change.value : null, revision: change.revision };
}

/** Re-announces a change inside this window as a DOM `storage` event. */
export function announceStorageChange(key: string | null, newValue: string | null): void {
  if (typeof window === "undefined") return;
  window.dispatchEvent(new StorageEvent("storage", { key, newValue }));
}

function hasPendingWrites(current: MirrorState, key: string): boolean {
  return (current.pendingCounts.get(key) ?? 0) > 0;
}

function effectiveValue(current: MirrorState, key: string): string | null {
  if (hasPendingWrites(current, key)) return current.pendingValues.get(key) ?? null;
  return current.mirror.get(key) ?? null;
}

function setMirrorValue(current: MirrorState, key: string, value: string | null): void {
  if (value === null) current.mirror.delete(key);
  else current.mirror.set(key, value);
}

/** Applies one change once, whether it came from the event or a command's answer. */
export function applyStoreChange(change: StoreChange): void {
  const current = state();
  const known = current.keyRevisions.get(change.key) ?? current.baseRevision;
  if (change.revision <= known) return;
  current.keyRevisions.set(change.key, change.revision);
  current.highestRevision = Math.max(current.highestRevision, change.revision);
  setMirrorValue(current, change.key, change.value);
  if (current.loaded && !hasPendingWrites(current, change.key)) {
    announceStorageChange(change.key, change.value);
  }
}

/**
 * Fills this window's mirror of the local store. Changes announced while the
 * snapshot is read are buffered and replayed after it, in arrival order.
 */
export function loadPersistentStore(): Promise<void> {
  if (!isDesktopApp()) return Promise.resolve();
  const current = state();
  if (current.loaded) return Promise.resolve();
  current.loading ??= loadMirror(current).catch((failure) => {
    current.loading = null;
    throw asError(failure);
  });
  return current.loading;
}

async function loadMirror(current: MirrorState): Promise<void> {
  let buffer: StoreChange[] | null = [];
  const unlisten = await listenDesktop(STORE_CHANGED_EVENT, ({ payload }) => {
    const change = asChange(payload);
    if (buffer) buffer.push(change);
    else applyStoreChange(change);
  });
  try {
    const snapshot = (await invokeDesktop<Snapshot>("persistent_storage_load")) ?? { entries: {}, revision: 0 };
    current.baseRevision = snapshot.revision;
    current.highestRevision = snapshot.revision;
    for (const [key, value] of Object.entries(snapshot.entries ?? {})) {
      if (typeof value === "string") current.mirror.set(key, value);
    }
  } catch (failure) {
    unlisten();
    throw failure;
  }
  const buffered = buffer;
  buffer = null;
  for (const change of buffered) applyStoreChange(change);
  current.loaded = true;
}

function reportWriteFailure(failure: Error): void {
  if (typeof window === "undefined") return;
  window.dispatchEvent(new CustomEvent(PERSISTENT_STORAGE_ERROR_EVENT, { detail: failure.message }));
}

function settleWrite(current: MirrorState, key: string): void {
  const remaining = (current.pendingCounts.get(key) ?? 1) - 1;
  if (remaining > 0) {
    current.pendingCounts.set(key, remaining);
  } else {
    current.pendingCounts.delete(key);
    current.pendingValues.delete(key);
  }
  announceStorageChange(key, effectiveValue(current, key));
}

/** Queues one write (null removes); writes of a window reach the native side in call order. */
function queueStoreWrite(key: string, value: string | null): Promise<void> {
  const current = requireStoreLoaded();
  current.pendingValues.set(key, value);
  current.pendingCounts.set(key, (current.pendingCounts.get(key) ?? 0) + 1);
  const write = current.writeQueue.then(async () => {
    try {
      applyStoreChange(asChange(await invokeDesktop("persistent_storage_write", { key, value })));
    } catch (failure) {
      const error = asError(failure);
      reportWriteFailure(error);
      throw error;
    } finally {
      settleWrite(current, key);
    }
  });
  current.writeQueue = write.catch(() => undefined);
  return write;
}

function browserStorage(): Storage {
  return window.localStorage;
}

export const persistentStore = {
  getItem(key: string): string | null {
    if (!isDesktopApp()) return browserStorage().getItem(key);
    return effectiveValue(requireStoreLoaded(), key);
  },
  setItem(key: string, value: string): Promise<void> {
    if (!isDesktopApp()) {
      browserStorage().setItem(key, value);
      return Promise.resolve();
    }
    return queueStoreWrite(key, value);
  },
  removeItem(key: string): Promise<void> {
    if (!isDesktopApp()) {
      browserStorage().removeItem(key);
      return Promise.resolve();
    }
    return queueStoreWrite(key, null);
  },
};

/**
 * Read-modify-write of one JSON value. `update` may be asynchronous; when it
 * returns the very value it was given nothing is written. Inside the desktop
 * application a write from another window in between rejects with the
 * store's conflict (isStoreConflict); the caller decides whether to retry.
 */
export function updateStoredJson<T>(
  key: string,
  parse: (raw: string | null) => T,
  update: (current: T) => T | Promise<T>,
): Promise<T> {
  if (!isDesktopApp()) return updateBrowserJson(key, parse, update);
  const current = requireStoreLoaded();
  const previous = current.updateChains.get(key) ?? Promise.resolve();
  const writesBefore = current.writeQueue;
  const run = previous
    .catch(() => undefined)
    .then(async () => {
      await writesBefore;
      const raw = await invokeDesktop<string | null>("persistent_storage_read", { key });
      const value = parse(raw ?? null);
      const next = await update(value);
      if (Object.is(next, value)) return value;
      const change = await invokeDesktop("persistent_storage_compare_write", {
        key,
        expected: raw ?? null,
        value: JSON.stringify(next),
      });
      applyStoreChange(asChange(change));
      return next;
    })
    .catch((failure) => {
      throw asError(failure);
    });
  current.updateChains.set(key, run);
  run
    .finally(() => {
      if (current.updateChains.get(key) === run) current.updateChains.delete(key);
    })
    .catch(() => undefined);
  return run;
}

const localLockChains = new Map<string, Promise<unknown>>();

// Serialises work on one key across the tabs of this origin (Web Locks), or
// within this page where the browser has no Web Locks.
function withKeyLock<T>(key: string, work: () => Promise<T>): Promise<T> {
  if (typeof navigator !== "undefined" && navigator.locks) {
    return navigator.locks.request(key, { mode: "exclusive" }, work) as Promise<T>;
  }
  const previous = localLockChains.get(key) ?? Promise.resolve();
  const run = previous.catch(() => undefined).then(work);
  localLockChains.set(key, run);
  return run;
}

function updateBrowserJson<T>(
  key: string,
  parse: (raw: string | null) => T,
  update: (current: T) => T | Promise<T>,
): Promise<T> {
  return withKeyLock(key, async () => {
    const storage = browserStorage();
    const value = parse(storage.getItem(key));
    const next = await update(value);
    if (!Object.is(next, value)) {
      try {
        storage.setItem(key, JSON.stringify(next));
      } catch (failure) {
        throw new Error(BROWSER_SAVE_FAILED, { cause: failure });
      }
    }
    announceStorageChange(key, storage.getItem(key));
    return next;
  });
}

/** Re-reads one key from the native store and applies it when nothing changed meanwhile. */
export function refreshStoredKey(key: string): void {
  if (!isDesktopApp()) return;
  const current = state();
  if (!current.loaded || hasPendingWrites(current, key)) return;
  const notedRevision = current.highestRevision;
  invokeDesktop<string | null>("persistent_storage_read", { key })
    .then((answer) => {
      const value = answer ?? null;
      if (!current.loaded || hasPendingWrites(current, key)) return;
      if (current.highestRevision !== notedRevision) return;
      if ((current.mirror.get(key) ?? null) === value) return;
      setMirrorValue(current, key, value);
      current.keyRevisions.set(key, notedRevision);
      announceStorageChange(key, value);
    })
    .catch(() => undefined);
}
