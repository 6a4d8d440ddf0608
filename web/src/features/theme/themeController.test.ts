import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";

async function freshWindow() {
  vi.resetModules();
  document.head.innerHTML =
    '<meta name="color-scheme" content="light dark"><meta name="theme-color" content="#101d35">';
  delete document.documentElement.dataset.theme;
  const store = await import("@/platform/store/persistentStore");
  const theme = await import("./themeController");
  return { store, theme };
}

function themeColor() {
  return document.querySelector('meta[name="theme-color"]')?.getAttribute("content");
}

describe("theme controller", () => {
  beforeEach(() => {
    window.matchMedia = ((query: string) => ({
      matches: false,
      media: query,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
    })) as unknown as typeof window.matchMedia;
  });

  it("reads an unknown stored theme as the system one", async () => {
    const { theme } = await freshWindow();
    window.localStorage.setItem("plinthwick-color-theme-v1", "sepia");
    theme.startThemeController();
    expect(theme.getThemePreference()).toBe("system");
    expect(document.documentElement.dataset.theme).toBe("light");
    expect(document.documentElement.style.colorScheme).toBe("light dark");
  });

  it("applies the stored theme from the desktop store and follows another window removing it", async () => {
    const fake = installFakeShell();
    fake.store.entries.set("plinthwick-color-theme-v1", "dark");
    const { store, theme } = await freshWindow();
    await store.loadPersistentStore();
    theme.startThemeController();
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(themeColor()).toBe("#141922");

    fake.store.write("plinthwick-color-theme-v1", null);
    expect(theme.currentThemePreference()).toBe("system");
    expect(document.documentElement.dataset.theme).toBe("light");
    expect(themeColor()).toBe("#f6f1ea");
  });

  it("applies a choice at once and stores system as the absence of the key", async () => {
    const fake = installFakeShell();
    const { store, theme } = await freshWindow();
    await store.loadPersistentStore();
    theme.startThemeController();

    const write = theme.setThemePreference("dark");
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(document.querySelector('meta[name="color-scheme"]')?.getAttribute("content")).toBe("dark");
    await write;
    expect(fake.store.read("plinthwick-color-theme-v1")).toBe("dark");

    await theme.setThemePreference("system");
    expect(fake.store.entries.has("plinthwick-color-theme-v1")).toBe(false);
    expect(document.documentElement.dataset.theme).toBe("light");
  });

  it("follows the system in a window whose store is not loaded", async () => {
    installFakeShell("board-preview-1");
    const { theme } = await freshWindow();
    theme.startThemeController();
    expect(theme.getThemePreference()).toBe("system");
  });
});
