import { describe, expect, it } from "vitest";
import { brainstormingImagePath, safeImageName } from "./services";

describe("image paths of the table", () => {
  it.each([
    ["foto del mare.png", "foto_del_mare.png"],
    ["città.jpg", "citta_.jpg"],
    ["../../etc/passwd", ".._.._etc_passwd"],
    ["x".repeat(300) + ".gif", "x".repeat(249)],
  ])("stores %s as %s", (name, safe) => {
    expect(safeImageName(name)).toBe(safe);
  });

  it("keeps an image under its session and material, named image-", () => {
    expect(brainstormingImagePath("acc", "ses", "mat", "a b.png")).toBe("acc/ses/mat/brainstorming/image-a_b.png");
  });
});
