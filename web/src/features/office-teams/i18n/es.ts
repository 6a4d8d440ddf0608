import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  permissions: {
    teamView: "Ver el equipo",
    teamMembers: "Gestionar miembros",
    teamAgents: "Gestionar agentes",
    teamWrite: "Editar el equipo",
    teamProjects: "Gestionar proyectos",
    officeLayout: "Editar el plano de la oficina",
  },
  users: {
    officeTeamOwner: "Propietario",
    officeTeamAdmin: "Administrador",
    officeTeamMember: "Miembro",
    officeTeamViewer: "Observador",
  },
};
