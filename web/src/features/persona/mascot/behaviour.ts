// What the mascot does by itself: its idle actions, where its head looks,
// and the pointer gestures drawn over it (circle, zig-zag, stroking).

export type IdleAction = "idle" | "turn" | "walk" | "wave" | "stretch" | "sleep";
export type Look = { rotateX: number; rotateY: number };
export const NEUTRAL_LOOK: Look = { rotateX: 0, rotateY: 0 };

export const ACTION_LENGTH_MS: Record<"turn" | "walk" | "wave" | "stretch", number> = {
  turn: 650,
  walk: 2600,
  wave: 1800,
  stretch: 1400,
};
export const IDLE_DELAY_MS = { min: 9_000, max: 22_000 };
export const SLEEP_LENGTH_MS = { min: 30_000, max: 60_000 };
export const WALK_PAUSE_AFTER_INTERACTION_MS = 30_000;

/** A uniform pick in [min, max) from a random number in [0, 1). */
export const between = (range: { min: number; max: number }, random: number) =>
  range.min + (range.max - range.min) * random;

/** The next idle action, by the weights of a busy or a resting mascot. */
export function pickIdleAction(random: number, busy: boolean, walkingAllowed: boolean): Exclude<IdleAction, "idle"> {
  const weights: [Exclude<IdleAction, "idle">, number][] = busy
    ? [
        ["wave", 0.45],
        ["stretch", 0.25],
        ["turn", 0.3],
      ]
    : [
        ["walk", walkingAllowed ? 0.32 : 0],
        ["turn", 0.16],
        ["wave", 0.22],
        ["stretch", 0.18],
        ["sleep", 0.12],
      ];
  const total = weights.reduce((sum, [, weight]) => sum + weight, 0);
  let left = random * total;
  for (const [action, weight] of weights) {
    if (weight <= 0) continue;
    if (left < weight) return action;
    left -= weight;
  }
  return "wave";
}

/** The actions in which the head follows the pointer. */
export const LOOKS_AROUND: ReadonlySet<IdleAction> = new Set(["idle", "wave", "stretch"]);

const roundTenth = (value: number) => {
  const rounded = Math.round(value * 10) / 10;
  return rounded === 0 ? 0 : rounded;
};

/** The head's turn toward a pointer at (dx, dy) logical pixels from the mascot's centre. */
export function lookToward(dx: number, dy: number): Look {
  const yaw = Math.min(16, Math.max(-16, (dx / 520) * 16));
  const pitch = Math.min(9, Math.max(-9, (-dy / 360) * 9));
  return { rotateX: roundTenth(pitch), rotateY: roundTenth(-yaw) };
}

export type Point = { x: number; y: number };

/** The stroke path of a game gesture: points at least 5 px apart, at most 300, within 4 s of the press. */
export function addGesturePoint(path: Point[], point: Point, msSincePress: number): Point[] {
  if (path.length >= 300 || msSincePress > 4000) return path;
  const last = path[path.length - 1];
  if (last && Math.hypot(point.x - last.x, point.y - last.y) < 5) return path;
  return [...path, point];
}

function boxOf(path: Point[]) {
  const xs = path.map((p) => p.x);
  const ys = path.map((p) => p.y);
  const left = Math.min(...xs);
  const top = Math.min(...ys);
  return { left, top, width: Math.max(...xs) - left, height: Math.max(...ys) - top };
}

/** A closed loop drawn around (almost) once or more. */
export function isCircle(path: Point[]): boolean {
  if (path.length < 16) return false;
  const box = boxOf(path);
  if (box.width < 70 || box.height < 70) return false;
  const ratio = box.width / box.height;
  if (ratio < 0.55 || ratio > 1.8) return false;
  const start = path[0];
  const end = path[path.length - 1];
  if (Math.hypot(end.x - start.x, end.y - start.y) > 0.35 * Math.min(box.width, box.height)) return false;
  const cx = box.left + box.width / 2;
  const cy = box.top + box.height / 2;
  let sum = 0;
  let absolute = 0;
  for (let i = 1; i < path.length; i += 1) {
    let step = Math.atan2(path[i].y - cy, path[i].x - cx) - Math.atan2(path[i - 1].y - cy, path[i - 1].x - cx);
    while (step > Math.PI) step -= 2 * Math.PI;
    while (step < -Math.PI) step += 2 * Math.PI;
    sum += step;
    absolute += Math.abs(step);
  }
  return Math.abs(sum) > 1.7 * Math.PI && absolute > 0 && Math.abs(sum) / absolute > 0.8;
}

/** A flat line drawn back and forth at least six times. */
export function isZigZag(path: Point[]): boolean {
  if (path.length < 7) return false;
  const box = boxOf(path);
  if (box.width < 90 || box.height > Math.max(35, 0.25 * box.width)) return false;
  let reference = path[0].x;
  let direction = 0;
  let events = 0;
  for (const point of path.slice(1)) {
    const dx = point.x - reference;
    if (direction === 0) {
      if (Math.abs(dx) >= 60) {
        direction = Math.sign(dx);
        reference = point.x;
        events += 1;
      }
    } else if (Math.sign(dx) === direction) {
      reference = point.x;
    } else if (Math.abs(dx) >= 60) {
      direction = -direction;
      reference = point.x;
      events += 1;
    }
  }
  return events >= 6;
}

/** The stroking of a mascot: a pointer moving back and forth over it, with no button pressed. */
export type Stroke = { startedAt: number; lastX: number; direction: number; reversals: number };

export const PETTING = { minStep: 6, reversals: 3, minMs: 500, windowMs: 2500, everyMs: 15_000 };

/**
 * Follows one pointer move over the mascot; `petted` is true when this move
 * completes a stroke and the mascot was not petted in the last 15 s.
 */
export function followStroke(
  stroke: Stroke | null,
  x: number,
  now: number,
  lastPettedAt: number | null,
): { stroke: Stroke | null; petted: boolean } {
  if (lastPettedAt !== null && now - lastPettedAt < PETTING.everyMs) return { stroke: null, petted: false };
  if (!stroke || now - stroke.startedAt > PETTING.windowMs) {
    return { stroke: { startedAt: now, lastX: x, direction: 0, reversals: 0 }, petted: false };
  }
  const dx = x - stroke.lastX;
  if (Math.abs(dx) < PETTING.minStep) return { stroke, petted: false };
  const direction = Math.sign(dx);
  const reversals = stroke.direction !== 0 && direction !== stroke.direction ? stroke.reversals + 1 : stroke.reversals;
  const next = { ...stroke, lastX: x, direction, reversals };
  if (reversals >= PETTING.reversals && now - stroke.startedAt >= PETTING.minMs) return { stroke: null, petted: true };
  return { stroke: next, petted: false };
}
