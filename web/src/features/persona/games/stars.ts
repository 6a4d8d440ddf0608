// "Acchiappastelle": thirty seconds to throw the mascot across the screen
// and collect twelve stars. `stepStars` moves the game on by one frame.
import { clampIntoBounds, stepBody, type Body, type Bounds } from "../mascot/physics";

export type StarPhase = "intro" | "playing" | "result";
export type Star = { id: number; x: number; y: number; collected: boolean };
export type TrailPoint = { x: number; y: number };

export type StarGame = {
  phase: StarPhase;
  elapsed: number;
  remaining: number;
  score: number;
  record: number;
  newRecord: boolean;
  airCombo: number;
  comboUntil: number;
  stars: Star[];
  trail: TrailPoint[];
  bounds: Bounds;
  player: Body;
};

export const STAR_COUNT = 12;
export const GAME_SECONDS = 30;
const INTRO_S = 1.6;
const REACH = 52;
const COMBO_FROM = 3;
const COMBO_SHOWN_S = 1.1;
const TRAIL_LENGTH = 10;
const BODY = { width: 124, height: 144 };
/** The player's centre and the trail's point, from its top-left corner. */
const CENTRE = { x: 62, y: 72 };
const TRAIL_AT = { x: 62, y: 86 };

function starsFor(width: number, height: number, kept: readonly Star[] = []): Star[] {
  return Array.from({ length: STAR_COUNT }, (_, id) => ({
    id,
    x: 72 + ((width - 144) * ((id % 4) + 0.5)) / 4,
    y: 130 + (Math.max(40, height - 240) * (Math.floor(id / 4) + 0.5)) / 3,
    collected: kept[id]?.collected ?? false,
  }));
}

const boundsFor = (width: number, height: number): Bounds => ({
  width,
  height,
  bodyWidth: BODY.width,
  bodyHeight: BODY.height,
});

const standing = (width: number, height: number): Body => ({
  x: width / 2 - 62,
  y: height - 144,
  vx: 0,
  vy: 0,
  direction: 1,
  grounded: true,
});

export function createStars(width: number, height: number, record: number): StarGame {
  return {
    phase: "intro",
    elapsed: 0,
    remaining: GAME_SECONDS,
    score: 0,
    record,
    newRecord: false,
    airCombo: 0,
    comboUntil: 0,
    stars: starsFor(width, height),
    trail: [],
    bounds: boundsFor(width, height),
    player: standing(width, height),
  };
}

/** A new field for a resized window: collected stars stay collected, the trail goes. */
export function resizeStars(game: StarGame, width: number, height: number): StarGame {
  const bounds = boundsFor(width, height);
  return {
    ...game,
    bounds,
    stars: starsFor(width, height, game.stars),
    trail: [],
    player: game.phase === "intro" ? standing(width, height) : clampIntoBounds(game.player, bounds),
  };
}

/** The distance from `point` to the segment from `a` to `b`. */
function distanceToSegment(point: TrailPoint, a: TrailPoint, b: TrailPoint): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const length = dx * dx + dy * dy;
  const along = length === 0 ? 0 : Math.min(1, Math.max(0, ((point.x - a.x) * dx + (point.y - a.y) * dy) / length));
  return Math.hypot(point.x - (a.x + along * dx), point.y - (a.y + along * dy));
}

const centreOf = (body: Body) => ({ x: body.x + CENTRE.x, y: body.y + CENTRE.y });

function finish(game: StarGame): StarGame {
  return {
    ...game,
    phase: "result",
    newRecord: game.score > game.record,
    record: Math.max(game.record, game.score),
    elapsed: 0,
    player: { ...game.player, vx: 0, vy: 0 },
    trail: [],
  };
}

/**
 * One frame of `dt` seconds. `held` is the player's place while the user
 * drags it (the physics leave it alone); `collected` counts this frame's stars.
 */
export function stepStars(game: StarGame, dt: number, held: Body | null = null): { game: StarGame; collected: number } {
  const elapsed = game.elapsed + Math.max(0, dt);
  if (game.phase === "intro")
    return {
      game: elapsed >= INTRO_S ? { ...game, phase: "playing", elapsed: 0 } : { ...game, elapsed },
      collected: 0,
    };
  if (game.phase === "result") return { game: { ...game, elapsed }, collected: 0 };

  const from = centreOf(game.player);
  let player: Body;
  let airCombo = game.airCombo;
  if (held) player = clampIntoBounds(held, game.bounds);
  else {
    const moved = stepBody(game.player, game.bounds, dt, false);
    player = clampIntoBounds(moved.body, game.bounds);
    if (player.grounded && !game.player.grounded) airCombo = 0;
  }
  const to = centreOf(player);
  let score = game.score;
  let comboUntil = game.comboUntil;
  let collected = 0;
  const stars = game.stars.map((star) => {
    if (star.collected || distanceToSegment(star, from, to) > REACH) return star;
    collected += 1;
    score += 1;
    if (!player.grounded) {
      airCombo += 1;
      if (airCombo >= COMBO_FROM) comboUntil = elapsed + COMBO_SHOWN_S;
    }
    return { ...star, collected: true };
  });
  const trail = [{ x: player.x + TRAIL_AT.x, y: player.y + TRAIL_AT.y }, ...game.trail].slice(0, TRAIL_LENGTH);
  const next: StarGame = {
    ...game,
    elapsed,
    remaining: Math.max(0, GAME_SECONDS - elapsed),
    score,
    airCombo,
    comboUntil,
    stars,
    trail,
    player,
  };
  const done = next.remaining === 0 || stars.every((star) => star.collected);
  return { game: done ? finish(next) : next, collected };
}

/** The result card's heading key. */
export function starResultKey(game: StarGame): string {
  if (game.score === STAR_COUNT) return "tobbinGame.constellation";
  return game.newRecord ? "tobbinGame.starRecord" : "tobbinGame.niceCatch";
}
