// The sections of the account settings, in three groups; some exist only in
// the desktop application.
import { Archive, Bot, Columns3, Gamepad2, PlugZap, Sparkles, Tags, type LucideIcon } from "lucide-react";

export const ACCOUNT_SETTINGS_PATH = "/account/settings";
export const FIRST_ACCOUNT_SECTION = "columns";

export type AccountSectionId = "columns" | "tags" | "games" | "skills" | "agents" | "mcp" | "backup";

export interface AccountSection {
  id: AccountSectionId;
  icon: LucideIcon;
  desktopOnly: boolean;
}

export interface AccountSectionGroup {
  labelKey: string;
  sections: AccountSection[];
}

const GROUPS: AccountSectionGroup[] = [
  {
    labelKey: "account.workOrganization",
    sections: [
      { id: "columns", icon: Columns3, desktopOnly: false },
      { id: "tags", icon: Tags, desktopOnly: false },
      { id: "games", icon: Gamepad2, desktopOnly: false },
    ],
  },
  {
    labelKey: "account.aiIntegrations",
    sections: [
      { id: "skills", icon: Sparkles, desktopOnly: false },
      { id: "agents", icon: Bot, desktopOnly: true },
      { id: "mcp", icon: PlugZap, desktopOnly: true },
    ],
  },
  {
    labelKey: "account.accountManagement",
    sections: [{ id: "backup", icon: Archive, desktopOnly: false }],
  },
];

export const accountSectionPath = (id: string) => `${ACCOUNT_SETTINGS_PATH}/${id}`;

/** The groups this application shows: no desktop-only section in a browser. */
export function accountSectionGroups(desktop: boolean): AccountSectionGroup[] {
  return GROUPS.map((group) => ({
    ...group,
    sections: group.sections.filter((section) => desktop || !section.desktopOnly),
  }));
}

/**
 * Where a path of the account settings leads: the first section for the
 * index, an unknown section, or one this application does not show. A path
 * outside the settings stays as it is: the page can still be drawn once
 * while the window leaves it, and must not send the window back.
 */
export function accountSettingsPathFor(path: string, desktop: boolean): string {
  const trimmed = path.replace(/\/+$/, "");
  if (trimmed !== ACCOUNT_SETTINGS_PATH && !trimmed.startsWith(ACCOUNT_SETTINGS_PATH + "/")) return path;
  const id = trimmed.startsWith(ACCOUNT_SETTINGS_PATH + "/") ? trimmed.slice(ACCOUNT_SETTINGS_PATH.length + 1) : "";
  const shown = accountSectionGroups(desktop).flatMap((group) => group.sections);
  return shown.some((section) => section.id === id) ? trimmed : accountSectionPath(FIRST_ACCOUNT_SECTION);
}
