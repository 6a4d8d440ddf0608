import { render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useAuth } from "./AuthProvider";
import { isValidAvatarValue } from "../profile";

function Reader() {
  useAuth();
  return null;
}

describe("account context", () => {
  it("refuses to be read outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Reader />)).toThrow("useAuth deve essere usato dentro AuthProvider");
  });

  it.each([
    ["avatar-3", true],
    ["upload:user-avatars/u1/face.png", true],
    ["upload:../secrets", false],
    ["upload:a/../../b", false],
    ["https://elsewhere.example/a.png", false],
    ["upload:", false],
    ["", false],
  ])("avatar value %j valid: %s", (value, expected) => {
    expect(isValidAvatarValue(value)).toBe(expected);
  });
});
