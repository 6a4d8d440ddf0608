import { describe, expect, it } from "vitest";
import { firebaseLoginCommand } from "./firebaseLogin";

describe("Firebase CLI sign-in line", () => {
  it.each([
    ["firebase-tools", "npx -y firebase-tools login; exit"],
    ["firebase-tools@latest", "npx -y firebase-tools@latest login; exit"],
    ["firebase-tools@13.29.1", "npx -y firebase-tools@13.29.1 login; exit"],
  ])("runs the server's own package %s", (pkg, line) => {
    expect(firebaseLoginCommand({ args: ["-y", pkg, "mcp"] })).toEqual({ ok: true, command: line });
  });

  it("changes to the project's folder, quoted as one word", () => {
    expect(firebaseLoginCommand({ args: ["-y", "firebase-tools@latest", "mcp"] }, "/work/it's $(x)")).toEqual({
      ok: true,
      command: `cd '/work/it'\\''s $(x)' && npx -y firebase-tools@latest login; exit`,
    });
  });

  it.each([
    ["a shell tail on the package", ["-y", "firebase-tools@latest;rm -rf ~", "mcp"]],
    ["a substitution in the version", ["firebase-tools@$(id)", "mcp"]],
    ["a space in the version", ["firebase-tools@1 2", "mcp"]],
    ["another package with the same prefix", ["firebase-tools-evil", "mcp"]],
    ["two packages", ["firebase-tools", "firebase-tools@latest", "mcp"]],
    ["no package", ["mcp"]],
  ])("refuses %s", (_name, args) => {
    expect(firebaseLoginCommand({ args })).toEqual({ ok: false, code: "mcp-firebase-package" });
  });
});
