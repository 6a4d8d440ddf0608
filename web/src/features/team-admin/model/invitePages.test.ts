import { describe, expect, it } from "vitest";
import type { AccountInvite } from "../api/accountMembers";
import { inviteLink, invitesPage } from "./invitePages";

const invites = Array.from(
  { length: 11 },
  (_, index) => ({ id: String(index), email: `person${index}@Example.it` }) as AccountInvite,
);

describe("invitesPage", () => {
  it.each([
    ["eleven invitations make two pages", "", 2, 2, 1],
    ["a page past the end is clamped to the last", "", 9, 2, 1],
    ["a page before the first is clamped to the first", "", 0, 1, 10],
    ["the query ignores case and padding", "  PERSON1", 1, 1, 2],
    ["no match still has one page", "nobody", 1, 1, 0],
  ])("%s", (_label, query, requested, page, rows) => {
    const result = invitesPage(invites, query, requested);
    expect([result.page, result.rows.length]).toEqual([page, rows]);
  });
});

it("builds the invitation link with the token encoded and no doubled slash", () => {
  expect(inviteLink("https://office.test/", "a b&c")).toBe("https://office.test/accept-invite?token=a%20b%26c");
});
