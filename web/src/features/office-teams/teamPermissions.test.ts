import { describe, expect, it } from "vitest";
import { effectiveTeamPermissions, holdsTeamPermission, permissionSummary } from "./teamPermissions";

describe("team permissions", () => {
  it.each([
    ["owner", null, 6],
    ["viewer", ["team.members", "office.layout"], 1],
    ["admin", null, 6],
    ["member", null, 1],
  ] as const)("%s with %j holds %i", (role, stored, count) => {
    expect(effectiveTeamPermissions(role, stored)).toHaveLength(count);
  });

  it("gives a member with only office.layout stored viewing and the layout", () => {
    expect(effectiveTeamPermissions("member", ["office.layout", "unknown"])).toEqual(["team.view", "office.layout"]);
  });

  it("lets the account's owner and the team's owners hold everything", () => {
    expect(holdsTeamPermission("team.write", null, true)).toBe(true);
    expect(holdsTeamPermission("team.write", { role: "owner", permissions: [] }, false)).toBe(true);
    expect(holdsTeamPermission("team.write", { role: "viewer", permissions: ["team.write"] }, false)).toBe(false);
  });

  it("summarises owners, viewers and the rest", () => {
    const t = (key: string) => key;
    expect(permissionSummary("owner", null, t)).toBe("permissions.all");
    expect(permissionSummary("viewer", null, t)).toBe("permissions.readOnly");
    expect(permissionSummary("member", ["team.agents"], t)).toBe("permissions.teamView, permissions.teamAgents");
  });
});
