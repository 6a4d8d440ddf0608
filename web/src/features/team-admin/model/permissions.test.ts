import { describe, expect, it } from "vitest";
import { effectivePermissions, hasPermission, permissionsSummary } from "./permissions";

describe("effectivePermissions", () => {
  it.each([
    ["owner ignores its list", ["task.write"], "owner", 7],
    [
      "duplicates, padding and unknown names are cleaned",
      ["chat.write", " chat.write ", "fly"],
      "member",
      ["chat.write"],
    ],
    [
      "an empty list falls back to the role",
      [],
      "manager",
      ["project.write", "task.write", "chat.write", "account.write"],
    ],
    ["a list of only unknown names falls back to the role", ["nope"], "member", ["task.write", "chat.write"]],
    ["null falls back to the role", null, "member", ["task.write", "chat.write"]],
    ["a list replaces the role's defaults", ["agent.create"], "member", ["agent.create"]],
    ["an unknown role has nothing", null, "guest", []],
    ["non-string entries are ignored", [1, "task.write"], "manager", ["task.write"]],
  ])("%s", (_label, list, role, expected) => {
    const result = effectivePermissions(list, role);
    if (typeof expected === "number") expect(result).toHaveLength(expected);
    else expect(result).toEqual(expected);
  });

  it("lets a manager with an empty list write projects, and a member not", () => {
    expect(hasPermission("manager", [], "project.write")).toBe(true);
    expect(hasPermission("member", [], "project.write")).toBe(false);
    expect(hasPermission("owner", [], "agent.write")).toBe(true);
  });
});

describe("permissionsSummary", () => {
  const t = (key: string) => key;
  it.each([
    ["owner", null, "permissions.all"],
    ["guest", null, "permissions.readOnly"],
    ["member", ["chat.write", "task.write"], "permissions.taskWrite, permissions.chatWrite"],
  ])("%s %j", (role, list, expected) => {
    expect(permissionsSummary(role, list, t)).toBe(expected);
  });
});
