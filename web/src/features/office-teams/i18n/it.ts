// Texts of office teams: their permissions and roles.
export const it = {
  permissions: {
    teamView: "Vedere il team",
    teamMembers: "Gestire i membri",
    teamAgents: "Gestire gli agenti",
    teamWrite: "Modificare il team",
    teamProjects: "Gestire i progetti",
    officeLayout: "Modificare la planimetria dell'ufficio",
  },
  users: {
    officeTeamOwner: "Proprietario",
    officeTeamAdmin: "Amministratore",
    officeTeamMember: "Membro",
    officeTeamViewer: "Osservatore",
  },
};
