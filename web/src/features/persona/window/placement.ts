// Where the persona window goes when it changes size: it grows and shrinks
// around the mascot's bottom centre and stays 16 px inside the work area.
// Positions and sizes are the shell's logical pixels.

export type Point = { x: number; y: number };
export type Size = { width: number; height: number };
export type Area = Point & Size;

export const MARGIN = 16;
export const AVATAR_SIZE: Size = { width: 128, height: 148 };
export const CHAT_MIN_SIZE: Size = { width: 336, height: 372 };

function clampAxis(value: number, start: number, length: number, size: number): number {
  const low = start + MARGIN;
  const high = start + length - size - MARGIN;
  if (high < low) return start;
  return Math.round(Math.min(high, Math.max(low, value)));
}

export function clampIntoWorkArea(position: Point, size: Size, area: Area): Point {
  return {
    x: clampAxis(position.x, area.x, area.width, size.width),
    y: clampAxis(position.y, area.y, area.height, size.height),
  };
}

/**
 * The window's next place and size for a target size: no larger than the
 * work area less the margins, the bottom centre kept, then clamped into the
 * work area. `shift` is how far the content must move to stay in place.
 */
export function tobbinWindowPlacement(
  position: Point,
  current: Size,
  target: Size,
  area: Area,
): { position: Point; size: Size; shift: Point } {
  const size = {
    width: Math.min(target.width, Math.floor(Math.max(1, area.width - 2 * MARGIN))),
    height: Math.min(target.height, Math.floor(Math.max(1, area.height - 2 * MARGIN))),
  };
  const centred = {
    x: Math.round(position.x + (current.width - size.width) / 2),
    y: Math.round(position.y + (current.height - size.height)),
  };
  const next = clampIntoWorkArea(centred, size, area);
  return { position: next, size, shift: { x: Math.round(position.x - next.x), y: Math.round(position.y - next.y) } };
}

/** Closing the chat puts the mascot above the chat's top, centred on it. */
export function avatarAboveChat(chat: Point, chatSize: Size, area: Area): Point {
  return clampIntoWorkArea(
    {
      x: Math.round(chat.x + (chatSize.width / 2 - AVATAR_SIZE.width / 2)),
      y: Math.round(chat.y + (46 - (AVATAR_SIZE.height - 2 - 72))),
    },
    AVATAR_SIZE,
    area,
  );
}
