import { describe, expect, it } from "vitest";
import { appearanceDraftOf, mergeAppearance } from "./appearance";

describe("the appearance written back", () => {
  const draft = { wallColor: "#4e6166", wallArtwork: "waves", floorColor: "#ceb595", icon: "coffee" } as const;

  it("changes walls, decoration, floor and icon and keeps a generated photo and background", () => {
    const stored = {
      image: "cafe",
      presenceStatus: "brb",
      customPhoto: { id: "0b0e0c4a-0000-4000-8000-000000000000", prompt: "un bar", provider: "p", model: "m" },
      photoAspectRatio: 1.5,
      hybridBackground: "sage",
      gridColor: "#112233",
    };
    expect(mergeAppearance(stored, draft, "studio")).toEqual({
      ...stored,
      icon: "coffee",
      isometric: { wallColor: "#4e6166", wallArtwork: "waves", floorColor: "#ceb595" },
    });
  });

  it("takes the default scene when nothing is stored and refuses a malformed colour", () => {
    expect(mergeAppearance(null, draft, "reception")).toMatchObject({ image: "reception" });
    expect(() => mergeAppearance({}, { ...draft, wallColor: "red" }, "studio")).toThrow();
  });

  it("reads a draft with the defaults for what is missing or malformed", () => {
    expect(appearanceDraftOf({ isometric: { wallColor: "#zzzzzz", wallArtwork: "graffiti" } }, "common")).toEqual({
      wallColor: "#e6e2d9",
      floorColor: "#eee4d5",
      wallArtwork: "none",
      icon: "users",
    });
  });
});
