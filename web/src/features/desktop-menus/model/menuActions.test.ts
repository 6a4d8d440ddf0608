import { afterEach, describe, expect, it, vi } from "vitest";
import { handleMenuAction, isForwardedMenuId, menuRouteOf, type MenuActionDeps } from "./menuActions";
import { vendorDesktopAppUrl, vendorSiteUrl } from "./vendorSite";
import { NEW_PROJECT_EVENT, SEARCH_PROJECT_EVENT } from "./windowEvents";

function recordingDeps(steps: string[]): MenuActionDeps {
  return {
    navigate: (path) => steps.push(`navigate ${path}`),
    logout: async () => {
      await Promise.resolve();
      steps.push("logout");
    },
    openExternalUrl: async (url) => {
      steps.push(`open ${url}`);
    },
  };
}

function recordWindowEvent(name: string, steps: string[]) {
  const listener = () => steps.push(name);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}

afterEach(() => vi.unstubAllEnvs());

describe("menu actions", () => {
  it.each([
    ["go-dashboard", "/dashboard"],
    ["go-board", "/kanban"],
    ["go-gantt", "/gantt"],
    ["go-my-tasks", "/my-tasks"],
    ["go-archive", "/archive"],
    ["go-code-settings", "/account/settings/agents"],
    ["go-users", "/users"],
    ["go-profile", "/profile"],
    ["go-account-settings", "/account/settings"],
    ["go-account-columns", "/account/settings/columns"],
    ["go-account-skills", "/account/settings/skills"],
    ["go-account-agents", "/account/settings/agents"],
    ["go-account-tags", "/account/settings/tags"],
    ["go-account-mcp", "/account/settings/mcp"],
    ["go-account-backup", "/account/settings/backup"],
  ])("%s goes to %s", async (id, path) => {
    const steps: string[] = [];
    await handleMenuAction(id, recordingDeps(steps));
    expect(steps).toEqual([`navigate ${path}`]);
    expect(menuRouteOf(id)).toBe(path);
  });

  it("raises the new-project event before going to the dashboard", async () => {
    const steps: string[] = [];
    const stop = recordWindowEvent(NEW_PROJECT_EVENT, steps);
    await handleMenuAction("file-new-project", recordingDeps(steps));
    stop();
    expect(steps).toEqual([NEW_PROJECT_EVENT, "navigate /dashboard"]);
  });

  it("opens the project search where the user is", async () => {
    const steps: string[] = [];
    const stop = recordWindowEvent(SEARCH_PROJECT_EVENT, steps);
    await handleMenuAction("file-search-project", recordingDeps(steps));
    stop();
    expect(steps).toEqual([SEARCH_PROJECT_EVENT]);
  });

  it("signs out completely before showing the login page", async () => {
    const steps: string[] = [];
    await handleMenuAction("account-logout", recordingDeps(steps));
    expect(steps).toEqual(["logout", "navigate /login"]);
  });

  it("stays put when signing out fails", async () => {
    const steps: string[] = [];
    const deps = { ...recordingDeps(steps), logout: async () => Promise.reject(new Error("offline")) };
    await expect(handleMenuAction("account-logout", deps)).rejects.toThrow("offline");
    expect(steps).toEqual([]);
  });

  it("opens the vendor's pages in the browser, from the build's setting", async () => {
    vi.stubEnv("VITE_VENDOR_SITE_URL", "https://vendor.example.org/");
    const steps: string[] = [];
    await handleMenuAction("help-website", recordingDeps(steps));
    await handleMenuAction("help-desktop", recordingDeps(steps));
    expect(steps).toEqual(["open https://vendor.example.org", "open https://vendor.example.org/app-desktop"]);
  });

  it("falls back to the default site when the build names none", () => {
    expect(vendorSiteUrl({})).toBe("https://plinthwick.example");
    expect(vendorDesktopAppUrl({ VITE_VENDOR_SITE_URL: "  " })).toBe("https://plinthwick.example/app-desktop");
  });

  it.each(["inspect", "file-reload", "tray-open", "toString", "context:go-board", ""])("ignores %j", async (id) => {
    const steps: string[] = [];
    await handleMenuAction(id, recordingDeps(steps));
    expect(isForwardedMenuId(id)).toBe(false);
    expect(menuRouteOf(id)).toBeNull();
    expect(steps).toEqual([]);
  });
});
