// The appearance editor's choices and the value it writes back: walls, wall
// decoration, floor and icon, on top of whatever else the stored value holds.
import { readAppearance, ROOM_ICONS } from "../model/roomAppearance";

export const APPEARANCE_SWATCHES = [
  "#e6e2d9",
  "#f5f3ed",
  "#dce6df",
  "#dbe5eb",
  "#e8dfed",
  "#e8d4c4",
  "#eee4d5",
  "#ceb595",
  "#a8b6b0",
  "#4e6166",
] as const;

export const WALL_DECORATION_GROUPS = [
  {
    id: "generic",
    decorations: ["none", "spray", "waves", "ribbons", "botanical", "geometry", "terrazzo", "skyline", "orbits"],
  },
  { id: "games", decorations: ["arcade", "gamepad"] },
  { id: "kitchen", decorations: ["kitchen", "mediterranean"] },
  { id: "bar", decorations: ["coffee", "cocktail"] },
] as const;

export type WallDecoration = (typeof WALL_DECORATION_GROUPS)[number]["decorations"][number];
export const WALL_DECORATIONS: readonly WallDecoration[] = WALL_DECORATION_GROUPS.flatMap((group) => group.decorations);

export type AppearanceDraft = { wallColor: string; wallArtwork: WallDecoration; floorColor: string; icon: string };

const COLOUR = /^#[0-9a-fA-F]{6}$/;

export function isColour(value: string): boolean {
  return COLOUR.test(value);
}

export function isWallDecoration(value: unknown): value is WallDecoration {
  return typeof value === "string" && (WALL_DECORATIONS as readonly string[]).includes(value);
}

/** The editor's draft of a stored appearance value. */
export function appearanceDraftOf(value: unknown, kind: "work" | "meeting" | "common" = "work"): AppearanceDraft {
  const read = readAppearance(value, kind);
  return {
    wallColor: read.wallColor,
    floorColor: read.floorColor,
    wallArtwork: isWallDecoration(read.wallArtwork) ? read.wallArtwork : "none",
    icon: read.icon,
  };
}

export function defaultSceneOf(kind: "work" | "meeting" | "common"): string {
  return kind === "meeting" ? "meeting" : kind === "common" ? "reception" : "studio";
}

/**
 * The value written back: the stored value with the draft's walls, decoration,
 * floor and icon. Everything else the stored value holds (a generated photo,
 * its aspect ratio, the background, the grid colour) is carried over as it is,
 * so that changing a colour never loses them.
 */
export function mergeAppearance(stored: unknown, draft: AppearanceDraft, defaultScene: string) {
  const base = stored && typeof stored === "object" && !Array.isArray(stored) ? { ...(stored as object) } : {};
  const image =
    typeof (base as { image?: unknown }).image === "string" ? (base as { image: string }).image : defaultScene;
  if (!isColour(draft.wallColor) || !isColour(draft.floorColor)) throw new Error("invalid appearance colour");
  if (!isWallDecoration(draft.wallArtwork)) throw new Error("invalid wall decoration");
  if (!ROOM_ICONS.includes(draft.icon)) throw new Error("invalid room icon");
  const merged: Record<string, unknown> = {
    ...base,
    image,
    icon: draft.icon,
    isometric: { wallColor: draft.wallColor, wallArtwork: draft.wallArtwork, floorColor: draft.floorColor },
  };
  for (const key of Object.keys(merged)) if (merged[key] === undefined) delete merged[key];
  return merged;
}
