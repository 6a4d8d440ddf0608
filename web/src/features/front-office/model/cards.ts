// How the front office's cards look: their colours from the wall colour, the
// avatar strip of a room card, and the avatar size of a room page's people.

function channel(value: number): number {
  const c = value / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** Relative luminance of a "#rrggbb" colour, or null when it is not one. */
export function luminance(hex: string): number | null {
  const match = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex.trim());
  if (!match) return null;
  const [r, g, b] = match.slice(1).map((part) => channel(parseInt(part, 16)));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The card's base colour and the ink that reads on it. */
export function cardColours(wall: string | null | undefined): { base: string; ink: string } {
  const base = wall && luminance(wall) !== null ? wall : "#e5e7eb";
  return { base, ink: (luminance(base) ?? 1) > 0.179 ? "#111827" : "#ffffff" };
}

export const STRIP_AVATAR = 32;
const STRIP_OVERLAP = 6;

/** How many avatars a strip shows, and whether a "+" button stands for the rest. */
export function avatarStrip(width: number, height: number, people: number): { shown: number; more: number } {
  const capacity =
    height >= STRIP_AVATAR
      ? Math.min(4, Math.max(0, Math.floor((width - STRIP_OVERLAP) / (STRIP_AVATAR - STRIP_OVERLAP))))
      : 0;
  if (people > 3 || people > capacity) {
    const shown = Math.max(0, Math.min(3, capacity - 1, people));
    return { shown, more: people - shown };
  }
  return { shown: people, more: 0 };
}

/** The largest avatar size, 120 down to 48 by 4, at which this many people fit the frame. */
export function peopleAvatarSize(count: number, frameWidth: number, frameHeight: number): number {
  const width = Math.min(1040, frameWidth - 32);
  const height = frameHeight - 40;
  for (let size = 120; size >= 48; size -= 4) {
    const columns = Math.max(1, Math.floor((width + 32) / (Math.max(132, size + 24) + 32)));
    const rows = Math.ceil(count / columns);
    if (rows * (size + 66) + (rows - 1) * 28 <= height) return size;
  }
  return 48;
}
