import { describe, expect, it } from "vitest";
import { groupFaces, groupOverlappingAvatars, type AvatarBox } from "./avatarGroups";

const box = (id: string, x: number, y = 0, kind: AvatarBox["kind"] = "human"): AvatarBox => ({
  id,
  kind,
  x,
  y,
  width: 40,
  height: 40,
});

describe("avatar groups", () => {
  it("joins boxes that overlap directly or through a chain, and leaves lone avatars alone", () => {
    const groups = groupOverlappingAvatars([box("a", 0), box("b", 30), box("c", 60), box("d", 200), box("e", 0, 100)]);
    expect(groups).toEqual([{ ids: ["a", "b", "c"], x: 50, y: 20 }]);
  });

  it("does not group boxes that only touch", () => {
    expect(groupOverlappingAvatars([box("a", 0), box("b", 40)])).toEqual([]);
  });

  it("shows humans first, at most three faces, agents split before and after them", () => {
    const member = (id: string, kind: AvatarBox["kind"]) => ({ id, kind });
    const ids = (members: Array<{ id: string }>) => members.map((entry) => entry.id);
    expect(ids(groupFaces([member("a1", "agent"), member("h1", "human"), member("a2", "agent")]))).toEqual([
      "a1",
      "h1",
      "a2",
    ]);
    expect(
      ids(groupFaces([member("a1", "agent"), member("h1", "human"), member("h2", "human"), member("h3", "human")])),
    ).toEqual(["h1", "h2", "h3"]);
    expect(ids(groupFaces([member("a1", "agent"), member("a2", "agent"), member("h1", "human")]))).toEqual([
      "a1",
      "h1",
      "a2",
    ]);
  });
});
