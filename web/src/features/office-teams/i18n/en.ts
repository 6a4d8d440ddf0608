import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  permissions: {
    teamView: "View the team",
    teamMembers: "Manage members",
    teamAgents: "Manage agents",
    teamWrite: "Edit the team",
    teamProjects: "Manage projects",
    officeLayout: "Edit the office layout",
  },
  users: {
    officeTeamOwner: "Owner",
    officeTeamAdmin: "Admin",
    officeTeamMember: "Member",
    officeTeamViewer: "Viewer",
  },
};
