// A drawing stroke in progress, cut into chunks the backend accepts: each at
// most 100 points, each starting with the last point of the one before so the
// line has no gaps. A chunk is cut when it is full or 150 ms old.
import type { Stroke } from "./snapshot";

export const CHUNK_POINTS = 100;
export const CHUNK_MS = 150;

export type StrokeDraft = {
  color: string;
  width: number;
  points: Array<[number, number]>;
  startedAt: number;
  /** Begins with the last point of a chunk already sent. */
  carried: boolean;
};

/** A new stroke at the point, with a second point just beside it so a dot shows. */
export function beginStroke(color: string, width: number, point: [number, number], at: number): StrokeDraft {
  return { color, width, points: [point, [Math.min(1, point[0] + 1e-5), point[1]]], startedAt: at, carried: false };
}

/** Adds a point; returns the chunk to send when one is due and the stroke that carries on. */
export function extendStroke(
  draft: StrokeDraft,
  point: [number, number],
  at: number,
): { draft: StrokeDraft; chunk: Stroke | null } {
  const points = [...draft.points, point];
  if (points.length < CHUNK_POINTS && at - draft.startedAt < CHUNK_MS)
    return { draft: { ...draft, points }, chunk: null };
  return {
    draft: { ...draft, points: [point], startedAt: at, carried: true },
    chunk: { color: draft.color, width: draft.width, points },
  };
}

/** The rest of the stroke when the pointer lifts (nothing when only the carried point is left). */
export function endStroke(draft: StrokeDraft): Stroke | null {
  if (draft.carried && draft.points.length < 2) return null;
  return { color: draft.color, width: draft.width, points: draft.points };
}

export const clampToBoard = (value: number) => Math.min(1, Math.max(0, value));
