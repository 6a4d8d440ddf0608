// The office teams service: the typed reads and writes of teams, their members (with roles and permissions),
// agents and projects, shared by the calendar's editor and the office.
import { backendClient, dataOrThrow, fetchAllPages, fetchInChunks } from "@/platform/backend";
import { teamRoleOf, type TeamRole } from "./teamPermissions";

export interface OfficeTeam {
  id: string;
  account_id: string;
  name: string;
  description: string;
  color: string | null;
  cover_path: string | null;
  logo_path: string | null;
  archived_at: string | null;
  created_by: string | null;
  created_at: string;
  updated_at: string;
}

export interface OfficeTeamMember {
  team_id: string;
  user_id: string;
  role: TeamRole;
  permissions: string[];
  created_at: string;
}

export interface OfficeTeamLink {
  team_id: string;
  created_at: string;
}

const TEAM_FIELDS =
  "id,account_id,name,description,color,cover_path,logo_path,archived_at,created_by,created_at,updated_at";

export async function listOfficeTeams(accountId: string): Promise<OfficeTeam[]> {
  const rows = dataOrThrow(
    await fetchAllPages<OfficeTeam>((from, to) =>
      backendClient
        .from("office_teams")
        .select(TEAM_FIELDS)
        .eq("account_id", accountId)
        .order("name")
        .order("id")
        .range(from, to),
    ),
  );
  return rows.map((team) => ({
    ...team,
    description: team.description ?? "",
    archived_at: team.archived_at ?? null,
    created_by: team.created_by ?? null,
  }));
}

async function rowsOfTeams<T>(table: string, fields: string, second: string, teamIds: readonly string[]): Promise<T[]> {
  return dataOrThrow(
    await fetchInChunks<T>(teamIds, (slice) =>
      fetchAllPages<T>((from, to) =>
        backendClient
          .from(table)
          .select(fields)
          .in("team_id", slice)
          .order("team_id")
          .order(second)
          .range(from, to)
          .returns<T[]>(),
      ),
    ),
  );
}

export async function listOfficeTeamMembers(teamIds: readonly string[]): Promise<OfficeTeamMember[]> {
  const rows = await rowsOfTeams<Omit<OfficeTeamMember, "role"> & { role: unknown; permissions: string[] | null }>(
    "office_team_members",
    "team_id,user_id,role,permissions,created_at",
    "user_id",
    teamIds,
  );
  return rows.map((row) => ({ ...row, role: teamRoleOf(row.role), permissions: row.permissions ?? [] }));
}

export function listOfficeTeamAgents(teamIds: readonly string[]) {
  return rowsOfTeams<OfficeTeamLink & { agent_id: string }>(
    "office_team_agents",
    "team_id,agent_id,created_at",
    "agent_id",
    teamIds,
  );
}

export function listOfficeTeamProjects(teamIds: readonly string[]) {
  return rowsOfTeams<OfficeTeamLink & { project_id: string }>(
    "office_team_projects",
    "team_id,project_id,created_at",
    "project_id",
    teamIds,
  );
}

async function call<T = unknown>(name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await backendClient.rpc(name, args);
  if (error) throw new Error(error.message);
  return data as T;
}

export const createOfficeTeam = (name: string, description: string) =>
  call<OfficeTeam>("create_office_team", { p_name: name, p_description: description });
export const updateOfficeTeam = (teamId: string, name: string, description: string) =>
  call<OfficeTeam>("update_office_team", { p_team_id: teamId, p_name: name, p_description: description });
export const archiveOfficeTeam = (teamId: string) => call("archive_office_team", { p_team_id: teamId });
export const addOfficeTeamMember = (teamId: string, userId: string, role: TeamRole, permissions: string[] | null) =>
  call("add_office_team_member", { p_team_id: teamId, p_user_id: userId, p_role: role, p_permissions: permissions });
export const setOfficeTeamMemberRole = (teamId: string, userId: string, role: TeamRole) =>
  call("set_office_team_member_role", { p_team_id: teamId, p_user_id: userId, p_role: role });
export const setOfficeTeamMemberPermissions = (teamId: string, userId: string, permissions: string[]) =>
  call("set_office_team_member_permissions", { p_team_id: teamId, p_user_id: userId, p_permissions: permissions });
export const removeOfficeTeamMember = (teamId: string, userId: string) =>
  call("remove_office_team_member", { p_team_id: teamId, p_user_id: userId });
export const addOfficeTeamAgent = (teamId: string, agentId: string) =>
  call("add_office_team_agent", { p_team_id: teamId, p_agent_id: agentId });
export const removeOfficeTeamAgent = (teamId: string, agentId: string) =>
  call("remove_office_team_agent", { p_team_id: teamId, p_agent_id: agentId });
export const addOfficeTeamProject = (teamId: string, projectId: string) =>
  call("add_office_team_project", { p_team_id: teamId, p_project_id: projectId });
export const removeOfficeTeamProject = (teamId: string, projectId: string) =>
  call("remove_office_team_project", { p_team_id: teamId, p_project_id: projectId });

/** A team matches a search when its name or description holds the text. */
export function teamMatches(team: Pick<OfficeTeam, "name" | "description">, search: string): boolean {
  const text = search.trim().toLocaleLowerCase("it");
  return !text || `${team.name} ${team.description}`.toLocaleLowerCase("it").includes(text);
}
