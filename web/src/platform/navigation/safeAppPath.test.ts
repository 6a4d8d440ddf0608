import { describe, expect, it } from "vitest";
import { loginPathWithRedirect, registerPathWithRedirect, safeAppPath } from "./safeAppPath";

describe("safeAppPath", () => {
  it.each([
    ["/calendar", "/calendar"],
    ["  /projects/7/plan?tab=1  ", "/projects/7/plan?tab=1"],
    ["/accept-invite?token=a%2Fb", "/accept-invite?token=a%2Fb"],
    ["/", "/"],
  ])("keeps the in-app path %j", (value, expected) => {
    expect(safeAppPath(value)).toBe(expected);
  });

  it.each([
    "https://evil.example/",
    "http://127.0.0.1/x",
    "//evil.example",
    "/\\evil.example",
    "/path\\with\\backslash",
    "javascript:alert(1)",
    "calendar",
    "",
    "   ",
    null,
    undefined,
  ])("drops %j", (value) => {
    expect(safeAppPath(value)).toBeNull();
  });
});

describe("paths with a redirect", () => {
  it("encodes a safe path and drops an unsafe one", () => {
    expect(loginPathWithRedirect("/accept-invite?token=x y")).toBe("/login?redirect=%2Faccept-invite%3Ftoken%3Dx%20y");
    expect(registerPathWithRedirect("/calendar")).toBe("/register?redirect=%2Fcalendar");
    expect(loginPathWithRedirect("//evil.example")).toBe("/login");
    expect(registerPathWithRedirect("https://evil.example")).toBe("/register");
  });
});
