import type { Stroke } from "./sessionSnapshot";

export type Point = { x: number; y: number };
export type DrawingTool = "pen" | "highlighter" | "eraser";

export const CREATIVE_COLORS = {
  coral: "#bd5b46",
  green: "#536c41",
  purple: "#7a62a0",
  blue: "#2563eb",
  black: "#18181b",
  white: "#ffffff",
} as const;
export const STROKE_WIDTHS = { thin: 0.003, medium: 0.006, thick: 0.012 } as const;

const ERASE_REACH = 0.018;
const MIN_STEP = 0.001;

/**
 * The drawing over one image: the shared strokes and their revision, the
 * working strokes, an undo history of whole gestures and the gesture under way.
 */
export type Drawing = {
  baseline: Stroke[];
  baseRevision: number;
  strokes: Stroke[];
  history: Stroke[][];
  gesture: { before: Stroke[]; tool: DrawingTool; last: Point } | null;
};

export const newDrawing = (strokes: Stroke[], revision: number): Drawing => ({
  baseline: strokes,
  baseRevision: revision,
  strokes,
  history: [],
  gesture: null,
});

/** Distance in image widths, the vertical part scaled by the image's height over its width. */
function distance(a: Point, b: Point, aspect: number) {
  return Math.hypot(a.x - b.x, (a.y - b.y) / aspect);
}

function segmentDistance(p: Point, a: Point, b: Point, aspect: number) {
  const ax = a.x;
  const ay = a.y / aspect;
  const dx = b.x - ax;
  const dy = b.y / aspect - ay;
  const length = dx * dx + dy * dy;
  const t = length ? Math.max(0, Math.min(1, ((p.x - ax) * dx + (p.y / aspect - ay) * dy) / length)) : 0;
  return Math.hypot(p.x - (ax + t * dx), p.y / aspect - (ay + t * dy));
}

const cross = (a: Point, b: Point, c: Point) => (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);

/** Whether segments ab and cd cross (a scale of one axis changes no sign). */
function crossing(a: Point, b: Point, c: Point, d: Point) {
  return cross(a, b, c) * cross(a, b, d) < 0 && cross(c, d, a) * cross(c, d, b) < 0;
}

function segmentsDistance(a: Point, b: Point, c: Point, d: Point, aspect: number) {
  if (crossing(a, b, c, d)) return 0;
  return Math.min(
    segmentDistance(a, c, d, aspect),
    segmentDistance(b, c, d, aspect),
    segmentDistance(c, a, b, aspect),
    segmentDistance(d, a, b, aspect),
  );
}

/** Whether a stroke passes within the eraser's reach of the pointer's path from `from` to `to`. */
function touches(stroke: Stroke, from: Point, to: Point, aspect: number) {
  const points = stroke.points;
  if (points.length === 1) return segmentDistance(points[0], from, to, aspect) <= ERASE_REACH;
  for (let index = 1; index < points.length; index += 1)
    if (segmentsDistance(points[index - 1], points[index], from, to, aspect) <= ERASE_REACH) return true;
  return false;
}

const erased = (strokes: Stroke[], from: Point, to: Point, aspect: number) => {
  const kept = strokes.filter((stroke) => !touches(stroke, from, to, aspect));
  return kept.length === strokes.length ? strokes : kept;
};

/** A gesture starts: the pen and the highlighter begin a stroke, the eraser erases under the pointer. */
export function startGesture(
  drawing: Drawing,
  tool: DrawingTool,
  point: Point,
  color: string,
  width: number,
  aspect: number,
): Drawing {
  const gesture = { before: drawing.strokes, tool, last: point };
  if (tool === "eraser") return { ...drawing, gesture, strokes: erased(drawing.strokes, point, point, aspect) };
  const stroke =
    tool === "highlighter"
      ? { color: `${color}66`, width: width * 4, points: [point] }
      : { color, width, points: [point] };
  return { ...drawing, gesture, strokes: [...drawing.strokes, stroke] };
}

/** The pointer moves: a point is added only at least 0.001 from the last one. */
export function extendGesture(drawing: Drawing, point: Point, aspect: number): Drawing {
  const gesture = drawing.gesture;
  if (!gesture || distance(point, gesture.last, aspect) < MIN_STEP) return drawing;
  if (gesture.tool === "eraser")
    return {
      ...drawing,
      gesture: { ...gesture, last: point },
      strokes: erased(drawing.strokes, gesture.last, point, aspect),
    };
  const strokes = [...drawing.strokes];
  const current = strokes[strokes.length - 1];
  strokes[strokes.length - 1] = { ...current, points: [...current.points, point] };
  return { ...drawing, gesture: { ...gesture, last: point }, strokes };
}

/** The gesture ends: it enters the history only when it changed the strokes. */
export function endGesture(drawing: Drawing): Drawing {
  const gesture = drawing.gesture;
  if (!gesture) return drawing;
  if (gesture.before === drawing.strokes) return { ...drawing, gesture: null };
  return { ...drawing, gesture: null, history: [...drawing.history, gesture.before] };
}

export const cancelGesture = (drawing: Drawing): Drawing =>
  drawing.gesture ? { ...drawing, strokes: drawing.gesture.before, gesture: null } : drawing;

export function undo(drawing: Drawing): Drawing {
  const previous = drawing.history[drawing.history.length - 1];
  return previous ? { ...drawing, strokes: previous, history: drawing.history.slice(0, -1) } : drawing;
}

export const clear = (drawing: Drawing): Drawing =>
  drawing.strokes.length ? { ...drawing, strokes: [], history: [...drawing.history, drawing.strokes] } : drawing;

/** Changes not shared yet. */
export const hasDraft = (drawing: Drawing) => JSON.stringify(drawing.strokes) !== JSON.stringify(drawing.baseline);

/** Shared: the strokes become the baseline at the next revision, with no history. */
export const shared = (drawing: Drawing): Drawing => newDrawing(drawing.strokes, drawing.baseRevision + 1);

/**
 * A snapshot of the material arrives. A newer revision replaces the working
 * strokes when nothing local is pending; otherwise the drawing is marked as behind.
 */
export function withSnapshot(
  drawing: Drawing,
  strokes: Stroke[],
  revision: number,
  saving: boolean,
): { drawing: Drawing; behind: boolean } {
  if (revision <= drawing.baseRevision) return { drawing, behind: false };
  if (!hasDraft(drawing) && !drawing.gesture && !saving)
    return { drawing: newDrawing(strokes, revision), behind: false };
  return { drawing, behind: true };
}
