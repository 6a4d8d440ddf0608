// Which teams may be chosen where, and the first rule a space or room draft
// breaks: the backend enforces the same, the dialog explains it first.
import type { OfficeRoom, OfficeSpace, OfficeStructure } from "../runtime/officeTypes";

export type SpaceDraft = {
  name: string;
  description: string;
  access_mode: "account" | "teams";
  team_ids: string[];
  manager_team_ids: string[];
};

export type RoomDraft = {
  name: string;
  description: string;
  kind: OfficeRoom["kind"];
  access_mode: "inherit" | "teams";
  team_ids: string[];
  manager_team_ids: string[];
  associated_team_ids: string[];
  guest_access_enabled: boolean;
  private_presence: boolean;
  presenceStatus: string;
};

/** Teams that reach a space: every team when it is open to the account. */
export function spaceTeamIds(
  structure: OfficeStructure,
  space: Pick<OfficeSpace, "access_mode" | "team_ids">,
): string[] {
  return space.access_mode === "account" ? structure.teams.map((team) => team.id) : space.team_ids;
}

/** Teams that reach a room: those of its space, narrowed to its own when restricted. */
export function roomTeamIds(
  structure: OfficeStructure,
  space: Pick<OfficeSpace, "access_mode" | "team_ids">,
  room: Pick<RoomDraft, "access_mode" | "team_ids">,
): string[] {
  const reaching = spaceTeamIds(structure, space);
  return room.access_mode === "inherit" ? reaching : room.team_ids.filter((id) => reaching.includes(id));
}

/** Manager choices: the teams with access plus those already chosen. */
export function managerChoices(structure: OfficeStructure, draft: SpaceDraft): string[] {
  const withAccess = spaceTeamIds(structure, draft);
  return structure.teams
    .map((team) => team.id)
    .filter((id) => withAccess.includes(id) || draft.manager_team_ids.includes(id));
}

/** The draft with a new access mode: the access teams start over, the managers stay. */
export function withSpaceAccessMode(draft: SpaceDraft, mode: SpaceDraft["access_mode"]): SpaceDraft {
  return mode === draft.access_mode ? draft : { ...draft, access_mode: mode, team_ids: [] };
}

export function spaceProblem(structure: OfficeStructure, draft: SpaceDraft): string | null {
  if (!draft.name.trim()) return "management.spaceNameMissing";
  if (draft.access_mode === "teams" && draft.team_ids.length === 0) return "management.accessTeamMissing";
  const withAccess = spaceTeamIds(structure, draft);
  if (draft.access_mode === "teams" && draft.manager_team_ids.some((id) => !withAccess.includes(id)))
    return "management.managersNeedAccess";
  return null;
}

export function roomProblem(
  structure: OfficeStructure,
  space: Pick<OfficeSpace, "access_mode" | "team_ids">,
  draft: RoomDraft,
): string | null {
  if (!draft.name.trim()) return "management.roomNameMissing";
  if (draft.access_mode === "teams" && draft.team_ids.length === 0) return "management.accessTeamMissing";
  const spaceTeams = spaceTeamIds(structure, space);
  if (draft.access_mode === "teams" && draft.team_ids.some((id) => !spaceTeams.includes(id)))
    return "management.roomTeamsNeedSpace";
  const roomTeams = roomTeamIds(structure, space, draft);
  if ([...draft.manager_team_ids, ...draft.associated_team_ids].some((id) => !roomTeams.includes(id)))
    return "management.roomTeamsNeedRoom";
  return null;
}
