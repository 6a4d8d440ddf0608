import { describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import {
  distinctTrimmedStrings,
  oneOfOrDefault,
  readPersistedSetting,
  settingStorageKey,
  stringEntries,
  writePersistedSetting,
  type PersistedSetting,
} from "./persistedSetting";

// Settings of each kind the machinery handles; the features' own are tested beside them.
const settings = {
  list: {
    key: "test-list",
    event: "test-list-changed",
    parse: (raw) => distinctTrimmedStrings(raw),
  } as PersistedSetting<string[]>,
  flag: {
    key: "test-flag",
    event: "test-flag-changed",
    parse: (raw) => raw !== "false",
    serialize: (value) => (value ? "true" : "false"),
  } as PersistedSetting<boolean>,
  paths: { key: "test-paths", event: "test-paths-changed", structured: true, parse: stringEntries } as PersistedSetting<
    Record<string, string>
  >,
  mode: {
    key: "test-mode",
    event: "test-mode-changed",
    parse: oneOfOrDefault(["day", "week", "month"], "month"),
    serialize: (value) => value,
  } as PersistedSetting<string>,
};

describe("reading settings", () => {
  it("keeps one value per scope, and an unscoped read sees neither", () => {
    writePersistedSetting(settings.list, ["p1"], "user-a");
    writePersistedSetting(settings.list, ["p2"], "user-b");
    expect(readPersistedSetting(settings.list, "user-a")).toEqual(["p1"]);
    expect(readPersistedSetting(settings.list, "user-b")).toEqual(["p2"]);
    expect(readPersistedSetting(settings.list)).toEqual([]);
    expect(settingStorageKey(settings.list, "user-a")).toBe("test-list:user-a");
  });

  it("stores plain-text settings as their text", () => {
    writePersistedSetting(settings.flag, false);
    expect(window.localStorage.getItem("test-flag")).toBe("false");
  });
});

describe("writing settings", () => {
  it("announces a structured setting at once, even when the native write fails later", async () => {
    vi.resetModules();
    const store = await import("./persistentStore");
    const setting = await import("./persistedSetting");
    const fake = installFakeShell();
    await store.loadPersistentStore();
    fake.handle("persistent_storage_write", () => Promise.reject("disk full"));
    const announced = vi.fn();
    window.addEventListener(settings.paths.event, announced);

    const write = setting.writePersistedSetting(settings.paths, { p: "/work" }, "u1");
    expect(announced).toHaveBeenCalledTimes(1);
    await expect(write).rejects.toThrow("disk full");
    expect(store.persistentStore.getItem("test-paths:u1")).toBeNull();
  });

  it("re-announces the stored value and reports it when localStorage refuses a write", () => {
    window.localStorage.setItem("test-mode", "week");
    vi.spyOn(window.localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });
    const storage: Array<string | null> = [];
    const errors: unknown[] = [];
    const onStorage = (event: StorageEvent) => storage.push(event.newValue);
    const onError = (event: Event) => errors.push((event as CustomEvent).detail);
    window.addEventListener("storage", onStorage);
    window.addEventListener("plinthwick-persistent-storage-error", onError);

    writePersistedSetting(settings.mode, "day");

    window.removeEventListener("storage", onStorage);
    window.removeEventListener("plinthwick-persistent-storage-error", onError);
    expect(readPersistedSetting(settings.mode)).toBe("week");
    expect(storage).toEqual(["week"]);
    expect(errors).toEqual(["quota"]);
  });
});
