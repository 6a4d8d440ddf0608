// The path of a flying card: a quadratic curve from one avatar to another,
// bowed upwards by a fifth of the distance (32 to 100 pixels), travelled with
// an ease-out cubic over 1050 ms; then the card fades at its target.
export type Point = { x: number; y: number };

export const FLIGHT_TIMES = { travelMs: 1050, fadeMs: 430, inPlaceMs: 900, trailPoints: 25 } as const;

export const easeOutCubic = (t: number) => 1 - (1 - Math.min(1, Math.max(0, t))) ** 3;

/** The curve's control point: above the midpoint by min(100, max(32, 0.2 × distance)). */
export function controlPoint(from: Point, to: Point): Point {
  const lift = Math.min(100, Math.max(32, 0.2 * Math.hypot(to.x - from.x, to.y - from.y)));
  return { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 - lift };
}

/** Where the card is `elapsed` ms after take-off. */
export function flightPoint(from: Point, to: Point, elapsed: number): Point {
  const t = easeOutCubic(elapsed / FLIGHT_TIMES.travelMs);
  const control = controlPoint(from, to);
  const u = 1 - t;
  return {
    x: u * u * from.x + 2 * u * t * control.x + t * t * to.x,
    y: u * u * from.y + 2 * u * t * control.y + t * t * to.y,
  };
}

export type FlightFrame = { point: Point; opacity: number; done: boolean };

/**
 * The card's place and opacity at `elapsed` ms: travelling, then fading at the
 * target; with one end on screen it fades in place there for 900 ms; with
 * reduced motion it is at the target at once.
 */
export function flightFrame(
  from: Point | null,
  to: Point | null,
  elapsed: number,
  reducedMotion: boolean,
): FlightFrame {
  const still = from && to ? null : (to ?? from);
  if (!from && !to) return { point: { x: 0, y: 0 }, opacity: 0, done: true };
  if (still) {
    const done = elapsed >= FLIGHT_TIMES.inPlaceMs;
    return { point: still, opacity: done ? 0 : 1 - elapsed / FLIGHT_TIMES.inPlaceMs, done };
  }
  const travel = reducedMotion ? 0 : FLIGHT_TIMES.travelMs;
  if (elapsed < travel) return { point: flightPoint(from!, to!, elapsed), opacity: 1, done: false };
  const fading = elapsed - travel;
  const done = fading >= FLIGHT_TIMES.fadeMs;
  return { point: to!, opacity: done ? 0 : 1 - fading / FLIGHT_TIMES.fadeMs, done };
}
