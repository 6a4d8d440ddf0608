import { describe, expect, it } from "vitest";
import { gitIdentityProblem, resolveProjectGitIdentity, storeProjectGitIdentity } from "./identity";

const user = { id: "me", email: " account@example.org " };

function stored(entries: unknown) {
  window.localStorage.setItem("plinthwick-code-project-git-identity:me", JSON.stringify(entries));
}

describe("project git identity", () => {
  it.each([
    [
      "the profile alone",
      {},
      { full_name: " Ada ", email: "ada@example.org" },
      { name: "Ada", email: "ada@example.org" },
    ],
    [
      "the account e-mail standing for a missing name",
      {},
      { full_name: "", email: null },
      { name: "account@example.org", email: "account@example.org" },
    ],
    [
      "a stored name over the profile's",
      { p1: { name: "Ada L.", email: "" } },
      { full_name: "Ada", email: "ada@example.org" },
      { name: "Ada L.", email: "ada@example.org" },
    ],
    [
      "a stored identity of another project ignored",
      { p2: { name: "Other", email: "o@example.org" } },
      { full_name: "Ada", email: "ada@example.org" },
      { name: "Ada", email: "ada@example.org" },
    ],
    [
      "an entry that is not an object dropped",
      { p1: "Ada" },
      { full_name: "Ada", email: "ada@example.org" },
      { name: "Ada", email: "ada@example.org" },
    ],
  ])("from %s", (_label, entries, profile, expected) => {
    stored(entries);
    expect(resolveProjectGitIdentity("p1", profile, user)).toEqual(expected);
  });

  it("is null unless both name and e-mail are known", () => {
    stored({ p1: { name: "Ada", email: " " } });
    expect(resolveProjectGitIdentity("p1", null, { id: "me" })).toBeNull();
  });

  it("stores trimmed values and removes an entry emptied of both", async () => {
    const announced: string[] = [];
    window.addEventListener("plinthwick-project-git-identity", (event) => announced.push(event.type));
    await storeProjectGitIdentity("me", "p1", { name: " Ada ", email: " ada@example.org " });
    await storeProjectGitIdentity("me", "p2", { name: "Bob", email: "bob@example.org" });
    await storeProjectGitIdentity("me", "p2", { name: " ", email: "" });
    expect(JSON.parse(window.localStorage.getItem("plinthwick-code-project-git-identity:me") ?? "null")).toEqual({
      p1: { name: "Ada", email: "ada@example.org" },
    });
    expect(announced).toHaveLength(3);
  });

  it.each([
    ["a line break in the name", { name: "Ada\nSigned-off-by: Eve", email: "ada@example.org" }],
    ["a NUL in the e-mail", { name: "Ada", email: "ada@example.org\u0000" }],
    ["a carriage return", { name: "Ada\r", email: "ada@example.org" }],
    ["an angle bracket", { name: "Ada", email: "ada@example.org> Eve <eve@example.org" }],
    ["257 characters", { name: "a".repeat(257), email: "ada@example.org" }],
  ])("refuses %s, storing nothing", async (_label, identity) => {
    stored({ p1: { name: "Ada", email: "ada@example.org" } });
    expect(gitIdentityProblem(identity)).toBe("projectSettings.gitIdentityInvalid");
    await expect(storeProjectGitIdentity("me", "p1", identity)).rejects.toThrow(/a capo/);
    expect(JSON.parse(window.localStorage.getItem("plinthwick-code-project-git-identity:me") ?? "null")).toEqual({
      p1: { name: "Ada", email: "ada@example.org" },
    });
  });

  it("accepts accented names and surrounding blanks, which are trimmed when stored", () => {
    expect(gitIdentityProblem({ name: " Zoë Ångström ", email: " zoe@example.org " })).toBeNull();
    expect(gitIdentityProblem({ name: "a".repeat(256), email: "" })).toBeNull();
  });
});
