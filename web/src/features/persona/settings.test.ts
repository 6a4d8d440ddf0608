import { describe, expect, it } from "vitest";
import { readSettingFrom } from "@/test/settingRead";
import { deskPlant, desktopTobbinChatSize, desktopTobbinVisible } from "./settings";

describe("persona settings read from their stored text", () => {
  it.each([
    ["visibility stored empty", "", true],
    ["visibility stored as anything but false", "no", true],
    ["visibility stored false", "false", false],
  ])("%s", (_, stored, expected) => {
    expect(readSettingFrom(desktopTobbinVisible, stored)).toBe(expected);
  });

  it.each([
    ["a chat size below the minimum width", '{"width":100,"height":900}', { width: 336, height: 900 }],
    ["a chat size with a side that is not a number", '{"width":"wide"}', { width: 420, height: 720 }],
  ])("%s", (_, stored, expected) => {
    expect(readSettingFrom(desktopTobbinChatSize, stored)).toEqual(expected);
  });

  it("reports a desk plant record that is not valid JSON to its reader", () => {
    expect(() => deskPlant.parse("{broken")).toThrow();
  });
});
