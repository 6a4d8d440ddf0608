import { describe, expect, it } from "vitest";
import type { AccountMember } from "../api/accountMembers";
import { matchingMembers, teamGrid, type TeamKind } from "./teamFilter";

const member = (userId: string, fullName: string | null, email: string): AccountMember => ({
  id: `m-${userId}`,
  account_id: "acc",
  user_id: userId,
  role: "member",
  permissions: null,
  created_at: "2026-01-01T00:00:00Z",
  profile: { id: userId, email, full_name: fullName, avatar: null },
});

const people = [member("u1", "Élodie Rossi", "elodie@x.it"), member("u2", null, "ivo@x.it")];
const online = new Set(["u2", "someone-else"]);

describe("matchingMembers", () => {
  it("matches the trimmed query in the name or e-mail, ignoring case", () => {
    expect(matchingMembers(people, "  ÉLODIE ").map((row) => row.user_id)).toEqual(["u1"]);
    expect(matchingMembers(people, "IVO@").map((row) => row.user_id)).toEqual(["u2"]);
    expect(matchingMembers(people, "")).toHaveLength(2);
  });
});

describe("teamGrid", () => {
  it("counts every kind the same whichever is chosen, the persona among all and among agents", () => {
    const grid = teamGrid({ kind: "humans", people, online, agentCount: 3, personaMatches: true });
    expect(grid.counts).toEqual({ all: 6, humans: 2, agents: 4, live: 1 });
  });

  it("counts the agents its filter shows: the persona alone is one agent", () => {
    const grid = teamGrid({ kind: "agents", people, online, agentCount: 0, personaMatches: true });
    expect([grid.counts.agents, grid.showPersona]).toEqual([1, true]);
    expect(teamGrid({ kind: "agents", people, online, agentCount: 0, personaMatches: false }).counts.agents).toBe(0);
  });

  it.each<[TeamKind, boolean, string[]]>([
    ["all", true, ["u1", "u2"]],
    ["humans", false, ["u1", "u2"]],
    ["agents", true, []],
    ["live", false, ["u2"]],
  ])("%s shows agents: %s, people: %j", (kind, withAgents, userIds) => {
    const grid = teamGrid({ kind, people, online, agentCount: 1, personaMatches: true });
    expect([grid.showPersona, grid.showAgents]).toEqual([withAgents, withAgents]);
    expect(grid.people.map((row) => row.user_id)).toEqual(userIds);
    expect(grid.emptyKey).toBeNull();
  });

  it.each<[TeamKind, boolean, string | null]>([
    ["all", false, "users.emptyTeam"],
    ["all", true, null],
    ["agents", false, "users.emptyAgents"],
    ["agents", true, null],
    ["humans", true, "users.emptyMembers"],
    ["live", true, "users.emptyLiveMembers"],
  ])("with nobody matching, %s and the persona matching %s shows %s", (kind, personaMatches, emptyKey) => {
    const grid = teamGrid({ kind, people: [], online, agentCount: 0, personaMatches });
    expect(grid.emptyKey).toBe(emptyKey);
  });

  it("leaves the persona out of the grid when the query misses its name", () => {
    expect(teamGrid({ kind: "all", people, online, agentCount: 0, personaMatches: false }).showPersona).toBe(false);
  });
});
