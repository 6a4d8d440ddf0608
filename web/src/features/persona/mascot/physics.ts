// The mascot's body on the desktop: gravity, walls, floor, walking, throws
// and its squash-and-stretch, in logical pixels of the monitor's work area.

export type Body = {
  x: number;
  y: number;
  vx: number;
  vy: number;
  direction: 1 | -1;
  grounded: boolean;
};

/** The work area and the mascot element, in logical pixels. */
export type Bounds = { width: number; height: number; bodyWidth: number; bodyHeight: number };

export const WALK_SPEED = 24;
const GROUND_ACCELERATION = 600;
const GRAVITY = 1800;
const MAX_FALL_SPEED = 1400;
const AIR_WALL_BOUNCE = 0.65;
const LANDING_BOUNCE_SPEED = 180;
const LANDING_BOUNCE = 0.18;
const SUBSTEP = 1 / 120;
const MAX_FRAME = 0.05;
/** How far above the floor a held body counts as lifted, and how far a press may be from it to count as on it. */
export const FLOOR_TOLERANCE = 4;

export const floorOf = (bounds: Bounds) => Math.max(0, bounds.height - bounds.bodyHeight);
export const rightWallOf = (bounds: Bounds) => Math.max(0, bounds.width - bounds.bodyWidth);

export function clampIntoBounds(body: Body, bounds: Bounds): Body {
  return {
    ...body,
    x: Math.min(Math.max(body.x, 0), rightWallOf(bounds)),
    y: Math.min(Math.max(body.y, 0), floorOf(bounds)),
  };
}

/** The frame's length as the simulation counts it: at most 0.05 s, in 1/120 s substeps. */
export function frameSubsteps(elapsedSeconds: number): { count: number; step: number } {
  const dt = Math.min(MAX_FRAME, Math.max(0, elapsedSeconds));
  const count = Math.ceil(dt / SUBSTEP);
  return { count, step: count === 0 ? 0 : dt / count };
}

function moveToward(value: number, target: number, limit: number): number {
  if (value < target) return Math.min(target, value + limit);
  return Math.max(target, value - limit);
}

/**
 * Advances a free (not held) body by one frame. `landingSpeed` is the
 * largest speed with which it reached the floor in that frame (0 if it did not).
 */
export function stepBody(
  start: Body,
  bounds: Bounds,
  elapsedSeconds: number,
  walking: boolean,
): { body: Body; landingSpeed: number } {
  const body = { ...start };
  const floor = floorOf(bounds);
  const wall = rightWallOf(bounds);
  let landingSpeed = 0;
  const { count, step } = frameSubsteps(elapsedSeconds);
  for (let i = 0; i < count; i += 1) {
    if (body.grounded) {
      const target = walking ? body.direction * WALK_SPEED : 0;
      body.vx = moveToward(body.vx, target, GROUND_ACCELERATION * step);
    }
    body.vy = Math.min(MAX_FALL_SPEED, body.vy + GRAVITY * step);
    body.x += body.vx * step;
    body.y += body.vy * step;
    const wallBounce = body.grounded ? 1 : AIR_WALL_BOUNCE;
    if (wall <= 0) {
      body.x = 0;
      body.vx = 0;
    } else if (body.x < 0) {
      body.x = 0;
      body.direction = 1;
      body.vx = Math.abs(body.vx) * wallBounce;
    } else if (body.x > wall) {
      body.x = wall;
      body.direction = -1;
      body.vx = -Math.abs(body.vx) * wallBounce;
    }
    if (body.y >= floor) {
      landingSpeed = Math.max(landingSpeed, body.vy);
      body.y = floor;
      if (floor > 0 && body.vy > LANDING_BOUNCE_SPEED) {
        body.vy = -LANDING_BOUNCE * body.vy;
        body.grounded = false;
      } else {
        body.vy = 0;
        body.grounded = true;
      }
    }
    if (body.y < 0) {
      body.y = 0;
      body.vy = Math.max(0, body.vy);
    }
  }
  return { body, landingSpeed };
}

export type Squash = { stretch: number; stretchVelocity: number; tilt: number; tiltVelocity: number };
export const RESTING_SQUASH: Squash = { stretch: 1, stretchVelocity: 0, tilt: 0, tiltVelocity: 0 };

const STRETCH_STIFFNESS = 220;
const STRETCH_DAMPING = 18;
const STRETCH_MIN = 0.72;
const STRETCH_MAX = 1.42;
const TILT_STIFFNESS = 140;
const TILT_DAMPING = 16;

const SETTLED = 1e-3;

/**
 * A body standing still on the floor with its springs settled: until it is
 * pressed, starts walking or its window changes, no frame moves it.
 */
export function isAtRest(body: Body, squash: Squash, walking: boolean): boolean {
  return !walking && body.grounded && body.vx === 0 && body.vy === 0 && springsSettled(squash);
}

/**
 * A body walking along the floor at its walking speed with its springs
 * settled: until the walk ends or it is pressed, its steps only carry it
 * sideways at a steady speed.
 */
export function isWalkingOnFloor(body: Body, squash: Squash, walking: boolean): boolean {
  return walking && body.grounded && body.vy === 0 && Math.abs(body.vx) === WALK_SPEED && springsSettled(squash);
}

const springsSettled = (squash: Squash) =>
  Math.abs(squash.stretch - 1) < SETTLED &&
  Math.abs(squash.stretchVelocity) < SETTLED &&
  Math.abs(squash.tilt) < SETTLED &&
  Math.abs(squash.tiltVelocity) < SETTLED;

/**
 * Advances a free body over a longer while, as frames of at most 0.05 s one
 * after another (the same 1/120 s substeps): for a steady walk stepped less
 * often than every display frame.
 */
export function stepBodyOver(
  start: Body,
  bounds: Bounds,
  elapsedSeconds: number,
  walking: boolean,
): { body: Body; landingSpeed: number } {
  let result = { body: start, landingSpeed: 0 };
  for (let left = elapsedSeconds; left > 0; left -= MAX_FRAME) {
    const step = stepBody(result.body, bounds, Math.min(MAX_FRAME, left), walking);
    result = { body: step.body, landingSpeed: Math.max(result.landingSpeed, step.landingSpeed) };
  }
  return result;
}

/** A hard landing squashes the body: the stretch spring gets a downward kick. */
export function kickOnLanding(squash: Squash, landingSpeed: number): Squash {
  if (landingSpeed <= LANDING_BOUNCE_SPEED) return squash;
  return { ...squash, stretchVelocity: -Math.min(5, landingSpeed / 220) };
}

/** Where the springs pull: a lifted body stretches and leans against its motion. */
export function squashTarget(held: { body: Body; bounds: Bounds; vx: number; vy: number } | null): {
  stretch: number;
  tilt: number;
} {
  if (!held || held.body.y >= floorOf(held.bounds) - FLOOR_TOLERANCE) return { stretch: 1, tilt: 0 };
  return {
    stretch: 1.12 + Math.min(0.26, Math.max(0, -held.vy) / 3500),
    tilt: Math.min(0.28, Math.max(-0.28, -held.vx / 3500)),
  };
}

export function stepSquash(start: Squash, target: { stretch: number; tilt: number }, elapsedSeconds: number): Squash {
  const squash = { ...start };
  const { count, step } = frameSubsteps(elapsedSeconds);
  for (let i = 0; i < count; i += 1) {
    const stretchPull =
      STRETCH_STIFFNESS * (target.stretch - squash.stretch) - STRETCH_DAMPING * squash.stretchVelocity;
    squash.stretchVelocity += stretchPull * step;
    squash.stretch = Math.min(STRETCH_MAX, Math.max(STRETCH_MIN, squash.stretch + squash.stretchVelocity * step));
    const tiltPull = TILT_STIFFNESS * (target.tilt - squash.tilt) - TILT_DAMPING * squash.tiltVelocity;
    squash.tiltVelocity += tiltPull * step;
    squash.tilt += squash.tiltVelocity * step;
  }
  return squash;
}

/** A pointer sample in screen pixels, `t` in milliseconds. */
export type PointerSample = { x: number; y: number; t: number };

const SAMPLE_WINDOW_MS = 100;

/** The samples of the last 100 ms, the newest last. */
export function recentSamples(samples: PointerSample[], now: number): PointerSample[] {
  return samples.filter((sample) => now - sample.t <= SAMPLE_WINDOW_MS);
}

/** The velocity a released body takes from the pointer's last 100 ms, or null when there is too little to tell. */
export function throwVelocity(samples: PointerSample[], now: number): { vx: number; vy: number } | null {
  const recent = recentSamples(samples, now);
  if (recent.length < 2) return null;
  const first = recent[0];
  const last = recent[recent.length - 1];
  const elapsed = (last.t - first.t) / 1000;
  if (elapsed < 0.008) return null;
  const clamp = (value: number, limit: number) => Math.min(limit, Math.max(-limit, value));
  return { vx: clamp((last.x - first.x) / elapsed, 1200), vy: clamp((last.y - first.y) / elapsed, 1400) };
}

/** A fast sideways flick spins the mascot: the direction of the spin, or null. */
export function spinDirection(samples: PointerSample[], now: number): 1 | -1 | null {
  const recent = recentSamples(samples, now);
  const velocity = throwVelocity(samples, now);
  if (!velocity || recent.length < 2) return null;
  const dx = recent[recent.length - 1].x - recent[0].x;
  const dy = recent[recent.length - 1].y - recent[0].y;
  if (Math.abs(dx) < 24 || Math.abs(velocity.vx) < 700 || Math.abs(dx) < 3 * Math.abs(dy)) return null;
  return dx > 0 ? 1 : -1;
}

/** More than this much pointer travel turns a press into a drag. */
export const DRAG_THRESHOLD = 4;

export function isDrag(press: { x: number; y: number }, pointer: { x: number; y: number }): boolean {
  return Math.hypot(pointer.x - press.x, pointer.y - press.y) > DRAG_THRESHOLD;
}

/** Pulling a mascot that stands on the floor straight down squashes it away. */
export function isSquashGesture(
  press: { x: number; y: number; bodyY: number },
  pointer: { x: number; y: number },
  bounds: Bounds,
): boolean {
  if (press.bodyY < floorOf(bounds) - FLOOR_TOLERANCE) return false;
  const dx = pointer.x - press.x;
  const dy = pointer.y - press.y;
  return dy >= 32 && dy > 1.5 * Math.abs(dx);
}
