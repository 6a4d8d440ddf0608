// How a room looks: its scene, icon, colours and the status people take in it.
import { isPersonStatus, type PersonStatus } from "@/features/presence";

export type RoomAppearance = {
  image: string;
  icon?: string;
  presenceStatus?: PersonStatus;
  isometric?: { wallColor: string; wallArtwork?: string; floorColor: string };
};

export const DEFAULT_WALL_COLOR = "#e6e2d9";
export const DEFAULT_FLOOR_COLOR = "#eee4d5";

const ICON_RULES: Array<[string, string[]]> = [
  ["users", ["meeting", "reception"]],
  ["coffee", ["cafe", "kitchen"]],
  ["gamepad", ["games"]],
  ["microscope", ["research"]],
  ["palette", ["design", "pink", "creative"]],
  ["armchair", ["lounge", "focus"]],
  ["graduation", ["training"]],
  ["dumbbell", ["gym"]],
  ["audio", ["music", "podcast"]],
  ["leaf", ["greenhouse"]],
  ["heart", ["clinic", "wellness"]],
  ["book", ["library"]],
  ["archive", ["archive"]],
  ["wrench", ["workshop"]],
  ["box", ["platform"]],
];

export const ROOM_ICONS = ["monitor", ...ICON_RULES.map(([icon]) => icon)];

export function iconOfScene(image: string): string {
  return ICON_RULES.find(([, parts]) => parts.some((part) => image.includes(part)))?.[0] ?? "monitor";
}

const COLOUR = /^#[0-9a-fA-F]{6}$/;

/** A stored appearance value read leniently: what does not have the form takes the defaults. */
export function readAppearance(
  value: unknown,
  kind: "work" | "meeting" | "common",
): Required<Pick<RoomAppearance, "image" | "icon" | "presenceStatus">> & {
  wallColor: string;
  floorColor: string;
  wallArtwork?: string;
} {
  const raw = value && typeof value === "object" ? (value as Record<string, unknown>) : null;
  const fallbackImage = kind === "meeting" ? "meeting" : kind === "common" ? "reception" : "studio";
  const image = raw && typeof raw.image === "string" ? raw.image : fallbackImage;
  const icon = raw && typeof raw.icon === "string" && ROOM_ICONS.includes(raw.icon) ? raw.icon : iconOfScene(image);
  const iso = raw?.isometric && typeof raw.isometric === "object" ? (raw.isometric as Record<string, unknown>) : {};
  return {
    image,
    icon,
    presenceStatus: raw && isPersonStatus(raw.presenceStatus) ? raw.presenceStatus : "online",
    wallColor: typeof iso.wallColor === "string" && COLOUR.test(iso.wallColor) ? iso.wallColor : DEFAULT_WALL_COLOR,
    floorColor:
      typeof iso.floorColor === "string" && COLOUR.test(iso.floorColor) ? iso.floorColor : DEFAULT_FLOOR_COLOR,
    ...(typeof iso.wallArtwork === "string" ? { wallArtwork: iso.wallArtwork } : {}),
  };
}
