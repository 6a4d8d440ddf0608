import { describe, expect, it } from "vitest";
import type { OfficeStructure } from "../runtime/officeTypes";
import { roomProblem, spaceProblem, withSpaceAccessMode, type RoomDraft, type SpaceDraft } from "./accessRules";

const structure = {
  teams: [{ id: "design" }, { id: "sales" }, { id: "ops" }],
} as unknown as OfficeStructure;

const space: SpaceDraft = {
  name: "Sede",
  description: "",
  access_mode: "teams",
  team_ids: ["design", "sales"],
  manager_team_ids: ["design"],
};
const room: RoomDraft = {
  name: "Studio",
  description: "",
  kind: "work",
  access_mode: "inherit",
  team_ids: [],
  manager_team_ids: [],
  associated_team_ids: [],
  guest_access_enabled: false,
  private_presence: false,
  presenceStatus: "online",
};

describe("space and room access rules", () => {
  it.each<[string, Partial<SpaceDraft>, string | null]>([
    ["a valid restricted space", {}, null],
    ["a blank name", { name: "  " }, "management.spaceNameMissing"],
    ["teams access without a team", { team_ids: [] }, "management.accessTeamMissing"],
    ["a manager without access", { manager_team_ids: ["ops"] }, "management.managersNeedAccess"],
    ["any manager when open to the account", { access_mode: "account", team_ids: [], manager_team_ids: ["ops"] }, null],
  ])("space: %s", (_, change, expected) => {
    expect(spaceProblem(structure, { ...space, ...change })).toBe(expected);
  });

  it.each<[string, Partial<RoomDraft>, string | null]>([
    ["an inherited room with a space team as curator", { manager_team_ids: ["sales"] }, null],
    ["a blank name", { name: "" }, "management.roomNameMissing"],
    ["restricted without a team", { access_mode: "teams" }, "management.accessTeamMissing"],
    [
      "a restricted team without space access",
      { access_mode: "teams", team_ids: ["ops"] },
      "management.roomTeamsNeedSpace",
    ],
    [
      "a curator outside the restricted room",
      { access_mode: "teams", team_ids: ["design"], manager_team_ids: ["sales"] },
      "management.roomTeamsNeedRoom",
    ],
    ["an associated team without space access", { associated_team_ids: ["ops"] }, "management.roomTeamsNeedRoom"],
  ])("room: %s", (_, change, expected) => {
    expect(roomProblem(structure, space, { ...room, ...change })).toBe(expected);
  });

  it("switching a space to the whole account clears its access teams but keeps the managers", () => {
    expect(withSpaceAccessMode(space, "account")).toEqual({ ...space, access_mode: "account", team_ids: [] });
    expect(withSpaceAccessMode(space, "teams")).toBe(space);
  });
});
