import { describe, expect, it } from "vitest";
import { mediaPermissionView } from "./mediaPermissionView";

describe("media permission view", () => {
  it.each([
    ["microphone", "granted", "desktop.permission.granted", null],
    ["camera", "denied", "desktop.permission.denied", "profile.mediaSettingsHint"],
    ["microphone", "restricted", "desktop.permission.restricted", "profile.mediaSettingsHint"],
    ["camera", "prompt", "desktop.permission.prompt", null],
    ["screen", "on-demand", "desktop.permission.on-demand", "desktop.permission.screenOnDemand"],
    ["screen", "granted", "desktop.permission.granted", null],
  ] as const)("%s %s shows %s with hint %s", (kind, state, badgeKey, hintKey) => {
    expect(mediaPermissionView(kind, state)).toEqual({ badgeKey, hintKey });
  });
});
