import { describe, expect, it } from "vitest";
import type { FreeWall } from "./roomSign";
import { artWall, pictureColours, picturePlaces, roomHash, spaceBesidePictures } from "./wallPictures";

const wall = (side: FreeWall["side"], from: number, to: number, solid = true): FreeWall => ({ side, from, to, solid });

describe("wall pictures", () => {
  it.each<[string, FreeWall[], FreeWall | null]>([
    ["the longest solid stretch", [wall("north", 0, 200), wall("east", 0, 400)], wall("east", 0, 400)],
    ["west before an equal east", [wall("east", 0, 200), wall("west", 0, 200)], wall("west", 0, 200)],
    ["no glass stretch", [wall("north", 0, 600, false)], null],
    ["no stretch under 140", [wall("north", 0, 139)], null],
  ])("hang on %s", (_name, walls, chosen) => {
    expect(artWall(walls)).toEqual(chosen);
  });

  it.each([
    ["one, 17% of the stretch less 24, on a short stretch", 150, 1, 21.42],
    ["one, at most 32 wide, on a stretch of 324", 324, 1, 32],
    ["two on a longer one", 325, 2, 32],
  ])("%s", (_name, length, count, width) => {
    const places = picturePlaces(wall("north", 100, 100 + length));
    expect(places.centres).toHaveLength(count);
    expect(places.width).toBeCloseTo(width, 2);
    expect(places.centres[0] - places.width / 2).toBeCloseTo(112, 5);
  });

  it("leaves the sign the stretch between or beside the pictures", () => {
    expect(spaceBesidePictures(wall("north", 0, 200))).toEqual(wall("north", 24 + 0.17 * 176, 200));
    expect(spaceBesidePictures(wall("north", 0, 1000))).toEqual(wall("north", 56, 944));
  });

  it("chooses a room's palettes by the hash of its id, another for its second picture", () => {
    expect(roomHash("abc")).toBe(96354);
    expect(roomHash("x".repeat(40))).toBeLessThan(2 ** 32);
    expect(pictureColours("abc", 0)).toEqual(pictureColours("abc", 3));
    expect(pictureColours("abc", 0)).not.toEqual(pictureColours("abc", 1));
  });
});
