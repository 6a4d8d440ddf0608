import { describe, expect, it } from "vitest";
import { appLinkAction } from "./desktopAppLinks";

describe("appLinkAction", () => {
  it.each([
    [{ path: "/accept-invite?token=a%2Fb" }, { kind: "navigate", path: "/accept-invite?token=a%2Fb" }],
    [
      { path: "/reset-password#access_token=x&type=recovery" },
      { kind: "load", path: "/reset-password#access_token=x&type=recovery" },
    ],
    [{ path: "//evil.example/x" }, null],
    [{ path: "https://evil.example" }, null],
    [{ path: "/a b" }, null],
    [{ path: 7 }, null],
    [null, null],
  ])("%j", (payload, expected) => {
    expect(appLinkAction(payload)).toEqual(expected);
  });
});
