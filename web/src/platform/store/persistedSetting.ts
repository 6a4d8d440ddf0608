import { useCallback, useEffect, useState } from "react";
import { announceStorageChange, persistentStore, PERSISTENT_STORAGE_ERROR_EVENT } from "./persistentStore";

export type PersistedSetting<T> = {
  key: string;
  event: string;
  parse: (raw: string | null) => T;
  serialize?: (value: T) => string;
  /** Kept in the local store every window shares, instead of this web view's localStorage. */
  structured?: boolean;
};

export function settingStorageKey(setting: Pick<PersistedSetting<unknown>, "key">, scope?: string | null): string {
  return scope ? `${setting.key}:${scope}` : setting.key;
}

function localStorageOrNull(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readPersistedSetting<T>(setting: PersistedSetting<T>, scope?: string | null): T {
  const key = settingStorageKey(setting, scope);
  if (setting.structured) return setting.parse(persistentStore.getItem(key));
  const storage = localStorageOrNull();
  if (!storage) return setting.parse(null);
  try {
    return setting.parse(storage.getItem(key));
  } catch {
    return setting.parse(null);
  }
}

function announceSetting(setting: Pick<PersistedSetting<unknown>, "event">): void {
  window.dispatchEvent(new Event(setting.event));
}

function reportLocalFailure(failure: unknown): void {
  const text = failure instanceof Error ? failure.message : String(failure);
  window.dispatchEvent(new CustomEvent(PERSISTENT_STORAGE_ERROR_EVENT, { detail: text }));
}

/**
 * Stores a setting and announces it with its event at once. For structured
 * settings the store's promise is returned; its failure is reported by the
 * store itself.
 */
export function writePersistedSetting<T>(
  setting: PersistedSetting<T>,
  value: T,
  scope?: string | null,
): Promise<void> | undefined {
  const key = settingStorageKey(setting, scope);
  const text = setting.serialize ? setting.serialize(value) : JSON.stringify(value);
  if (setting.structured) {
    const write = persistentStore.setItem(key, text);
    announceSetting(setting);
    write.catch(() => undefined);
    return write;
  }
  const storage = localStorageOrNull();
  if (!storage) return undefined;
  try {
    storage.setItem(key, text);
  } catch (failure) {
    // A refused write (full quota) must not leave the page showing a value
    // that is gone on the next start: report it and re-announce what is stored.
    reportLocalFailure(failure);
    announceStorageChange(key, storage.getItem(key));
  }
  announceSetting(setting);
  return undefined;
}

function readSafely<T>(setting: PersistedSetting<T>, scope?: string | null): T {
  try {
    return readPersistedSetting(setting, scope);
  } catch (failure) {
    // A corrupt stored value must not take the component tree down with it.
    console.error(`Unreadable setting ${setting.key}`, failure);
    return setting.parse(null);
  }
}

/** Keeps a component in step with a setting, in this window and every other. */
export function usePersistedSetting<T>(setting: PersistedSetting<T>, scope?: string | null): [T, (value: T) => void] {
  const [value, setValue] = useState<T>(() => readSafely(setting, scope));

  useEffect(() => {
    const reread = () => setValue(readSafely(setting, scope));
    reread();
    window.addEventListener(setting.event, reread);
    window.addEventListener("storage", reread);
    return () => {
      window.removeEventListener(setting.event, reread);
      window.removeEventListener("storage", reread);
    };
  }, [setting, scope]);

  const update = useCallback(
    (next: T) => {
      setValue(next);
      writePersistedSetting(setting, next, scope);
    },
    [setting, scope],
  );
  return [value, update];
}

/** A plain JSON object; anything else, or invalid JSON, is an empty object. */
export function parseJsonObject(raw: string | null): Record<string, unknown> {
  if (raw === null) return {};
  try {
    const value: unknown = JSON.parse(raw);
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function parseJsonValue(raw: string | null): unknown {
  if (raw === null) return undefined;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return undefined;
  }
}

export function oneOfOrDefault<T extends string>(allowed: readonly T[], fallback: T): (raw: string | null) => T {
  return (raw) => (raw !== null && (allowed as readonly string[]).includes(raw) ? (raw as T) : fallback);
}

export function stringEntries(raw: string | null): Record<string, string> {
  const entries: Record<string, string> = {};
  for (const [id, value] of Object.entries(parseJsonObject(raw))) {
    if (typeof value === "string") entries[id] = value;
  }
  return entries;
}

export function trimmedText(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return Boolean(value) && typeof value === "object" && !Array.isArray(value);
}

export function distinctTrimmedStrings(raw: string | null, limit = Infinity): string[] {
  const value = parseJsonValue(raw);
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  for (const entry of value) {
    const text = trimmedText(entry);
    if (text && !seen.has(text)) seen.add(text);
    if (seen.size >= limit) break;
  }
  return [...seen];
}
