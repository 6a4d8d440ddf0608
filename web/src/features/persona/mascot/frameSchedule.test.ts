import { describe, expect, it } from "vitest";
import {
  BREATHING_FRAME_MS,
  MOVING_FRAME_MS,
  WALKING_FRAME_MS,
  advanceBlink,
  clockStep,
  eyesClosedByBlink,
  firstBlink,
  nextFrameDelay,
  type DrawnPose,
} from "./frameSchedule";

describe("when the mascot draws its next frame", () => {
  const blink = { at: 10_000 };
  it.each<[string, DrawnPose, number, number]>([
    ["standing still waits for the blink", { action: "idle", reaction: null }, 7_000, 3_000],
    ["working still waits for the blink", { action: "work", reaction: null }, 9_999, 1],
    ["a closed blink waits to open the eyes", { action: "relax", reaction: null }, 10_050, 151],
    ["walking bobs at half the rate", { action: "walk", reaction: null }, 7_000, WALKING_FRAME_MS],
    ["waving moves every frame", { action: "wave", reaction: null }, 7_000, MOVING_FRAME_MS],
    ["a spin while walking moves every frame", { action: "walk", reaction: "spin" }, 7_000, MOVING_FRAME_MS],
    ["the greeting waves", { action: "idle", reaction: "greet" }, 7_000, MOVING_FRAME_MS],
    ["a heart-eyed reaction stays still", { action: "idle", reaction: "love" }, 7_000, 3_000],
    ["asleep it breathes slowly", { action: "sleep", reaction: null }, 7_000, BREATHING_FRAME_MS],
  ])("%s", (_, pose, now, delay) => {
    expect(nextFrameDelay(pose, blink, now)).toBeCloseTo(delay);
  });

  it("blinks for a fifth of a second every 2.6 to 5 s", () => {
    const first = firstBlink(0, () => 0.5);
    expect(first.at).toBe(3_800);
    expect(eyesClosedByBlink(first, 3_900)).toBe(true);
    expect(advanceBlink(first, 3_950)).toBe(first);
    const next = advanceBlink(first, 4_001, () => 0);
    expect(next.at).toBe(6_601);
    expect(eyesClosedByBlink(next, 4_100)).toBe(false);
  });

  it.each<[string, number, number, number]>([
    ["a frame at the rate it asked for moves the clock by the time that passed", 1.01, BREATHING_FRAME_MS, 1.01],
    ["a walking frame keeps the walk's speed", WALKING_FRAME_MS / 1000, WALKING_FRAME_MS, WALKING_FRAME_MS / 1000],
    ["a late frame makes up a twentieth of a second at most", 2, BREATHING_FRAME_MS, BREATHING_FRAME_MS / 1000 + 0.05],
    ["the first frame moves it a twentieth", 1_000, 0, 0.05],
  ])("%s", (_, delta, asked, step) => {
    expect(clockStep(delta, asked)).toBeCloseTo(step);
  });
});
