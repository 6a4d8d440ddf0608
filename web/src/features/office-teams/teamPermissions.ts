// Roles and permissions inside an office team.
export type TeamRole = "owner" | "admin" | "member" | "viewer";
export const TEAM_PERMISSIONS = [
  "team.view",
  "team.members",
  "team.agents",
  "team.write",
  "team.projects",
  "office.layout",
] as const;
export type TeamPermission = (typeof TEAM_PERMISSIONS)[number];

export const TEAM_PERMISSION_TEXT: Record<TeamPermission, string> = {
  "team.view": "permissions.teamView",
  "team.members": "permissions.teamMembers",
  "team.agents": "permissions.teamAgents",
  "team.write": "permissions.teamWrite",
  "team.projects": "permissions.teamProjects",
  "office.layout": "permissions.officeLayout",
};

export const TEAM_ROLE_TEXT: Record<TeamRole, string> = {
  owner: "users.officeTeamOwner",
  admin: "users.officeTeamAdmin",
  member: "users.officeTeamMember",
  viewer: "users.officeTeamViewer",
};

/** An unknown stored role reads as "member". */
export function teamRoleOf(value: unknown): TeamRole {
  return value === "owner" || value === "admin" || value === "viewer" ? value : "member";
}

/** Owners all six, viewers only viewing; others their stored list plus viewing, else the role's default. */
export function effectiveTeamPermissions(role: TeamRole, stored: readonly string[] | null): TeamPermission[] {
  if (role === "owner") return [...TEAM_PERMISSIONS];
  if (role === "viewer") return ["team.view"];
  const known = (stored ?? []).filter((name): name is TeamPermission =>
    (TEAM_PERMISSIONS as readonly string[]).includes(name),
  );
  if (known.length > 0) return TEAM_PERMISSIONS.filter((name) => name === "team.view" || known.includes(name));
  return role === "admin" ? [...TEAM_PERMISSIONS] : ["team.view"];
}

/** Account owners and the team's owners hold everything; others what their effective permissions say. */
export function holdsTeamPermission(
  permission: TeamPermission,
  member: { role: TeamRole; permissions: readonly string[] } | null,
  ownsAccount: boolean,
): boolean {
  if (ownsAccount) return true;
  if (!member) return false;
  return member.role === "owner" || effectiveTeamPermissions(member.role, member.permissions).includes(permission);
}

/** "permissions.all" for owners, "permissions.readOnly" when only viewing, else the labels. */
export function permissionSummary(
  role: TeamRole,
  stored: readonly string[] | null,
  translate: (key: string) => string,
): string {
  if (role === "owner") return translate("permissions.all");
  const held = effectiveTeamPermissions(role, stored);
  if (held.length === 1) return translate("permissions.readOnly");
  return held.map((name) => translate(TEAM_PERMISSION_TEXT[name])).join(", ");
}
