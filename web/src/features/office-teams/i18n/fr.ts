import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  permissions: {
    teamView: "Voir l'équipe",
    teamMembers: "Gérer les membres",
    teamAgents: "Gérer les agents",
    teamWrite: "Modifier l'équipe",
    teamProjects: "Gérer les projets",
    officeLayout: "Modifier le plan du bureau",
  },
  users: {
    officeTeamOwner: "Propriétaire",
    officeTeamAdmin: "Administrateur",
    officeTeamMember: "Membre",
    officeTeamViewer: "Observateur",
  },
};
