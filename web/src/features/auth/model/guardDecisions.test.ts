import { describe, expect, it } from "vitest";
import {
  onboardingGuardDecision,
  publicGuardDecision,
  workspaceGuardDecision,
  type GuardState,
} from "./guardDecisions";

const signedOut: GuardState = {
  loading: false,
  user: null,
  profile: null,
  accounts: [],
  accountsLoading: false,
  hasAccountAccess: false,
};
const user = { id: "u1" };
const working: GuardState = {
  ...signedOut,
  user,
  profile: { status: "approved" },
  accounts: [{ id: "a1" }],
  hasAccountAccess: true,
};
const withoutAccounts: GuardState = { ...working, accounts: [], hasAccountAccess: false };
const switching: GuardState = { ...working, hasAccountAccess: false };
const unapproved: GuardState = { ...working, profile: { status: "pending" } };
const startingUp: GuardState = { ...signedOut, loading: true };
const profileOnItsWay: GuardState = { ...signedOut, user };
const accountsOnTheirWay: GuardState = { ...withoutAccounts, accountsLoading: true };

describe("public guard", () => {
  it.each([
    ["starting up", startingUp, "/login", "", false, { kind: "loading" }],
    ["profile not read yet", profileOnItsWay, "/login", "", false, { kind: "loading" }],
    ["signed out", signedOut, "/login", "", false, { kind: "page" }],
    ["signed in, no redirect", working, "/login", "", false, { kind: "redirect", to: "/dashboard" }],
    [
      "signed in, safe redirect",
      working,
      "/login",
      "?redirect=%2Fcalendar",
      false,
      { kind: "redirect", to: "/calendar" },
    ],
    [
      "signed in, absolute redirect",
      working,
      "/login",
      "?redirect=https%3A%2F%2Fevil.example",
      false,
      { kind: "redirect", to: "/dashboard" },
    ],
    [
      "signed in, protocol-relative redirect",
      working,
      "/login",
      "?redirect=%2F%2Fevil.example",
      false,
      { kind: "redirect", to: "/dashboard" },
    ],
    ["unapproved stays on sign-in (no loop)", unapproved, "/login", "", false, { kind: "page" }],
    ["desktop registration", signedOut, "/register", "?redirect=%2Fx", true, { kind: "redirect", to: "/login" }],
    ["desktop root", signedOut, "/", "", true, { kind: "redirect", to: "/login" }],
    ["desktop recovery", signedOut, "/forgot-password", "", true, { kind: "page" }],
    ["browser registration", signedOut, "/register", "", false, { kind: "page" }],
  ] as const)("%s", (_, state, path, search, desktop, expected) => {
    expect(publicGuardDecision(state, path, search, desktop)).toEqual(expected);
  });
});

describe("onboarding guard", () => {
  it.each([
    ["starting up", startingUp, { kind: "loading" }],
    ["accounts loading with none known", accountsOnTheirWay, { kind: "loading" }],
    ["signed out", signedOut, { kind: "redirect", to: "/login" }],
    ["not approved", unapproved, { kind: "redirect", to: "/login" }],
    ["already in an account", working, { kind: "redirect", to: "/dashboard" }],
    ["accounts but none current", switching, { kind: "redirect", to: "/dashboard" }],
    ["no account yet", withoutAccounts, { kind: "page" }],
  ] as const)("%s", (_, state, expected) => {
    expect(onboardingGuardDecision(state)).toEqual(expected);
  });
});

describe("workspace guard", () => {
  it.each([
    ["starting up", startingUp, { kind: "loading" }],
    ["profile not read yet", profileOnItsWay, { kind: "loading" }],
    ["accounts loading with none known", accountsOnTheirWay, { kind: "loading" }],
    ["signed out", signedOut, { kind: "redirect", to: "/login" }],
    ["not approved", unapproved, { kind: "redirect", to: "/login" }],
    ["no account", withoutAccounts, { kind: "redirect", to: "/onboarding" }],
    ["still switching to the first account", switching, { kind: "loading" }],
    ["working", working, { kind: "page" }],
  ] as const)("%s", (_, state, expected) => {
    expect(workspaceGuardDecision(state)).toEqual(expected);
  });
});
