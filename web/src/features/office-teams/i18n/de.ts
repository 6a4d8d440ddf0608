import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  permissions: {
    teamView: "Team ansehen",
    teamMembers: "Mitglieder verwalten",
    teamAgents: "Agenten verwalten",
    teamWrite: "Team bearbeiten",
    teamProjects: "Projekte verwalten",
    officeLayout: "Büroplan bearbeiten",
  },
  users: {
    officeTeamOwner: "Eigentümer",
    officeTeamAdmin: "Administrator",
    officeTeamMember: "Mitglied",
    officeTeamViewer: "Beobachter",
  },
};
