import { describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { readPersistedSetting, settingStorageKey, writePersistedSetting } from "./persistedSetting";
import * as settings from "./settings";

describe("reading settings from their stored text", () => {
  it.each([
    ["a Gantt mode outside the list", settings.ganttViewMode, "year", "month"],
    ["an absent chat mode", settings.chatAgentMode, null, "ask"],
    ["persona visibility stored empty", settings.desktopTobbinVisible, "", true],
    ["persona visibility stored as anything but false", settings.desktopTobbinVisible, "no", true],
    ["persona visibility stored false", settings.desktopTobbinVisible, "false", false],
    [
      "a chat size below the minimum width",
      settings.desktopTobbinChatSize,
      '{"width":100,"height":900}',
      { width: 336, height: 900 },
    ],
    [
      "a chat size with a side that is not a number",
      settings.desktopTobbinChatSize,
      '{"width":"wide"}',
      { width: 420, height: 720 },
    ],
    ["recent projects with blanks and repeats", settings.recentProjects, '[" a ","b","a",""]', ["a", "b"]],
    [
      "task models with an incomplete entry",
      settings.taskModels,
      '{"t1":{"provider":" x ","model":"m"},"t2":{"provider":""}}',
      { t1: { provider: "x", model: "m" } },
    ],
    ["project paths that are not JSON", settings.projectLocalPaths, "{oops", {}],
  ])("%s", (_, setting, stored, expected) => {
    if (stored !== null) window.localStorage.setItem(setting.key, stored);
    const value = setting.structured ? setting.parse(stored) : readPersistedSetting(setting as never);
    expect(value).toEqual(expected);
  });

  it("keeps one value per scope, and an unscoped read sees neither", () => {
    writePersistedSetting(settings.recentProjects, ["p1"], "user-a");
    writePersistedSetting(settings.recentProjects, ["p2"], "user-b");
    expect(readPersistedSetting(settings.recentProjects, "user-a")).toEqual(["p1"]);
    expect(readPersistedSetting(settings.recentProjects, "user-b")).toEqual(["p2"]);
    expect(readPersistedSetting(settings.recentProjects)).toEqual([]);
    expect(settingStorageKey(settings.recentProjects, "user-a")).toBe("plinthwick-recent-projects:user-a");
  });

  it("stores plain-text settings as their text", () => {
    writePersistedSetting(settings.desktopTobbinVisible, false);
    expect(window.localStorage.getItem("plinthwick:desktop-tobbin-visible")).toBe("false");
  });

  it("reports a desk plant record that is not valid JSON to its reader", () => {
    expect(() => settings.deskPlant.parse("{broken")).toThrow();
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
    window.addEventListener(settings.projectLocalPaths.event, announced);

    const write = setting.writePersistedSetting(settings.projectLocalPaths, { p: "/work" }, "u1");
    expect(announced).toHaveBeenCalledTimes(1);
    await expect(write).rejects.toThrow("disk full");
    expect(store.persistentStore.getItem("plinthwick-code-project-paths:u1")).toBeNull();
  });

  it("re-announces the stored value and reports it when localStorage refuses a write", () => {
    window.localStorage.setItem("gantt-view-mode", "week");
    vi.spyOn(window.localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });
    const storage: Array<string | null> = [];
    const errors: unknown[] = [];
    const onStorage = (event: StorageEvent) => storage.push(event.newValue);
    const onError = (event: Event) => errors.push((event as CustomEvent).detail);
    window.addEventListener("storage", onStorage);
    window.addEventListener("plinthwick-persistent-storage-error", onError);

    writePersistedSetting(settings.ganttViewMode, "day");

    window.removeEventListener("storage", onStorage);
    window.removeEventListener("plinthwick-persistent-storage-error", onError);
    expect(readPersistedSetting(settings.ganttViewMode)).toBe("week");
    expect(storage).toEqual(["week"]);
    expect(errors).toEqual(["quota"]);
  });
});
