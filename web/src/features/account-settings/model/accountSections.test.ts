import { describe, expect, it } from "vitest";
import { accountSectionGroups, accountSettingsPathFor } from "./accountSections";

describe("account settings sections", () => {
  it.each([
    ["/account/settings", false, "/account/settings/columns"],
    ["/account/settings/", true, "/account/settings/columns"],
    ["/account/settings/tags", false, "/account/settings/tags"],
    ["/account/settings/backup/", false, "/account/settings/backup"],
    ["/account/settings/mcp", false, "/account/settings/columns"],
    ["/account/settings/agents", false, "/account/settings/columns"],
    ["/account/settings/mcp", true, "/account/settings/mcp"],
    ["/account/settings/unknown", true, "/account/settings/columns"],
    ["/dashboard", false, "/dashboard"],
    ["/account/settingsx", false, "/account/settingsx"],
  ])("%s (desktop %s) leads to %s", (path, desktop, target) => {
    expect(accountSettingsPathFor(path, desktop)).toBe(target);
  });

  it("hides the desktop-only sections in a browser, keeping the group order", () => {
    const ids = (desktop: boolean) => accountSectionGroups(desktop).map((g) => g.sections.map((s) => s.id));
    expect(ids(false)).toEqual([["columns", "tags", "games"], ["skills"], ["backup"]]);
    expect(ids(true)).toEqual([["columns", "tags", "games"], ["skills", "agents", "mcp"], ["backup"]]);
  });
});
