// A stand-in for the desktop shell's injected page API, with an in-memory
// copy of the native store's rules (global revision, compare-and-write, a
// change event to every listener), so the web modules can be driven through
// the same calls and events the real shell carries.
import { onTestFinished } from "vitest";
import type { PlinthwickShell, ShellEvent } from "@/platform/shell/pageApi";

export const CONFLICT_TEXT = "Il dato è stato aggiornato da un'altra finestra. Riapri la vista prima di salvarlo.";

export type StoreChange = { key: string; value: string | null; revision: number };

export class FakeNativeStore {
  entries = new Map<string, string>();
  revision = 0;
  onChange: (change: StoreChange) => void = () => undefined;

  load() {
    return { entries: Object.fromEntries(this.entries), revision: this.revision };
  }

  read(key: string): string | null {
    return this.entries.get(key) ?? null;
  }

  write(key: string, value: string | null): StoreChange {
    if (value === null) this.entries.delete(key);
    else this.entries.set(key, value);
    this.revision += 1;
    const change = { key, value, revision: this.revision };
    this.onChange(change);
    return change;
  }

  compareWrite(key: string, expected: string | null, value: string): StoreChange {
    if (this.read(key) !== expected) throw Object.assign(new Error(CONFLICT_TEXT), { code: "store-conflict" });
    return this.write(key, value);
  }
}

type Handler = (args: Record<string, unknown>) => unknown;

export type FakeShell = {
  shell: PlinthwickShell;
  store: FakeNativeStore;
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  sent: Array<{ label: string | null; event: string; payload: unknown }>;
  /** Delivers an event to this window's listeners. */
  deliver(event: string, payload: unknown, windowLabel?: string): void;
  listenerCount(event: string): number;
  /** Replaces a command's native body. */
  handle(command: string, handler: Handler): void;
};

export function installFakeShell(label = "main", store = new FakeNativeStore()): FakeShell {
  const listeners = new Map<string, Set<(event: ShellEvent) => void>>();
  const calls: FakeShell["calls"] = [];
  const sent: FakeShell["sent"] = [];
  const deliver = (event: string, payload: unknown, windowLabel = label) => {
    for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload, windowLabel });
  };
  store.onChange = (change) => deliver("persistent-storage-changed", change);

  const handlers = new Map<string, Handler>([
    ["persistent_storage_load", () => store.load()],
    ["persistent_storage_read", (args) => store.read(String(args.key))],
    ["persistent_storage_write", (args) => store.write(String(args.key), (args.value as string | null) ?? null)],
    [
      "persistent_storage_compare_write",
      (args) => store.compareWrite(String(args.key), (args.expected as string | null) ?? null, String(args.value)),
    ],
  ]);

  const shell: PlinthwickShell = {
    label,
    async invoke(command, args = {}) {
      calls.push({ command, args });
      const handler = handlers.get(command);
      if (!handler) throw `unknown command ${command}`;
      return await handler(args);
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    async emit(event, payload) {
      sent.push({ label: null, event, payload });
    },
    async emitTo(target, event, payload) {
      sent.push({ label: target, event, payload });
    },
    createChannel() {
      return { id: 1, close: () => undefined };
    },
    async shell(operation) {
      throw `operation ${operation} not available in tests`;
    },
  };
  window.__PLINTHWICK_SHELL__ = shell;
  return {
    shell,
    store,
    calls,
    sent,
    deliver,
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    handle: (command, handler) => handlers.set(command, handler),
  };
}

/** A promise with its resolve and reject exposed. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

export function recordStorageEvents(): Array<{ key: string | null; newValue: string | null }> {
  const events: Array<{ key: string | null; newValue: string | null }> = [];
  const record = (event: StorageEvent) => events.push({ key: event.key, newValue: event.newValue });
  window.addEventListener("storage", record);
  onTestFinished(() => window.removeEventListener("storage", record));
  return events;
}
