import { describe, expect, it } from "vitest";
import { createStars, resizeStars, starResultKey, stepStars, type StarGame } from "./stars";

const W = 1600;
const H = 900;

function playing(record = 0): StarGame {
  return stepStars(createStars(W, H, record), 1.7).game;
}

/** The player's top-left corner that puts its centre on (x, y), in the air. */
const heldAt = (x: number, y: number) => ({
  x: x - 62,
  y: y - 72,
  vx: 0,
  vy: 0,
  direction: 1 as const,
  grounded: false,
});

describe("the star game", () => {
  it("lays out twelve stars in a grid and the player on the floor, and starts after its intro", () => {
    const game = createStars(W, H, 3);
    expect(game.stars).toHaveLength(12);
    expect(game.stars[0]).toMatchObject({ x: 72 + (W - 144) * 0.125, y: 130 + (H - 240) * (0.5 / 3) });
    expect(game.stars[11]).toMatchObject({ x: 72 + (W - 144) * 0.875, y: 130 + (H - 240) * (2.5 / 3) });
    expect(game.player).toMatchObject({ x: W / 2 - 62, y: H - 144, grounded: true });
    expect(stepStars(game, 1.5).game.phase).toBe("intro");
    expect(stepStars(game, 1.6).game).toMatchObject({ phase: "playing", elapsed: 0, remaining: 30 });
  });

  it("a throw across a row of stars collects them all and shows the combo", () => {
    const game = playing();
    const row = game.stars.slice(0, 4);
    const start = { ...game, player: heldAt(row[0].x - 80, row[0].y) };
    const { game: after, collected } = stepStars(start, 1 / 60, heldAt(row[3].x + 80, row[3].y));
    expect(collected).toBe(4);
    expect(after).toMatchObject({ score: 4, airCombo: 4 });
    expect(after.comboUntil).toBeCloseTo(after.elapsed + 1.1);
    expect(after.trail).toHaveLength(1);
  });

  it("the last star ends the game at once, with the whole constellation and a new record", () => {
    const game = playing(5);
    const last = game.stars[11];
    const nearly = {
      ...game,
      score: 11,
      stars: game.stars.map((star) => ({ ...star, collected: star.id !== 11 })),
      player: heldAt(last.x, last.y - 200),
    };
    const { game: after } = stepStars(nearly, 1 / 60, heldAt(last.x, last.y));
    expect(after).toMatchObject({ phase: "result", score: 12, record: 12, newRecord: true, trail: [] });
    expect(starResultKey(after)).toBe("tobbinGame.constellation");
  });

  it("ends after thirty seconds with what was caught", () => {
    let game = playing(2);
    for (let t = 0; t < 31 && game.phase === "playing"; t += 0.05) game = stepStars(game, 0.05).game;
    expect(game).toMatchObject({ phase: "result", remaining: 0, score: 0, record: 2, newRecord: false });
    expect(starResultKey(game)).toBe("tobbinGame.niceCatch");
  });

  it("a resized field keeps the collected stars and re-places the player during the intro", () => {
    const game = createStars(W, H, 0);
    const caught = { ...game, stars: game.stars.map((star) => ({ ...star, collected: star.id < 2 })) };
    const resized = resizeStars(caught, 800, 600);
    expect(resized.stars.filter((star) => star.collected).map((star) => star.id)).toEqual([0, 1]);
    expect(resized.stars[0].x).toBe(72 + (800 - 144) * 0.125);
    expect(resized.player).toMatchObject({ x: 400 - 62, y: 600 - 144 });
  });
});
