import { describe, expect, it } from "vitest";
import { initialsOf, newAccountAddress, unreadBadge } from "./headerItems";

describe("header items", () => {
  it.each([
    ["Studio Rossi Bianchi", "SR"],
    ["  ufficio ", "U"],
    ["", "E"],
    [null, "E"],
  ])("account %j has initials %j", (name, expected) => {
    expect(initialsOf(name)).toBe(expected);
  });

  it.each([
    [0, null],
    [7, "7"],
    [99, "99"],
    [120, "99+"],
  ])("%j unread updates badge as %j", (count, expected) => {
    expect(unreadBadge(count)).toBe(expected);
  });

  it("sends a new account to the configured site without the user's e-mail or name", () => {
    const address = newAccountAddress({ VITE_PLINTHWICK_ACCOUNT_REGISTRATION_URL: " https://site.test/new-account " });
    expect(address).toBe("https://site.test/new-account");
    expect(newAccountAddress({})).toBeNull();
  });
});
