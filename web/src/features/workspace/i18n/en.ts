import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  workspace: {
    runningTasks: "Running tasks",
    runningWithPeople: "Agents working on {{project}}: {{names}}",
    runningSolo: "Agents working on {{project}}",
    roleOwner: "Owner",
    roleManager: "Manager",
    roleMember: "Member",
  },
  account: { yourAccounts: "Your accounts", title: "Account settings", newAccount: "New account" },
  nav: { myStatus: "My status", profileMenu: "Profile menu", logout: "Sign out" },
  tobbin: { activityHint: "Tobbin's updates", unreadCount: "{{count}} unread updates" },
  creativeTable: { backgroundActivity: "Creative table at work" },
};
