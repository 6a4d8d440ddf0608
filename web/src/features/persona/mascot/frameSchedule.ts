// When the mascot needs its next frame. The renderer draws on demand: a new
// state from the page draws one frame, a moving pose asks for the next one
// at the rate its motion needs, and a still pose sleeps until its next blink.
// The scene clock follows the time that passed between frames.
import type { ReactionKind, RendererAction } from "./reactions";

// Each motion at the lowest rate whose steps stay under a pixel or so on the
// persona's canvas (about 29 px to a scene unit at the camera's distance).
/** Waving (the hand swings some 12 px at 5.5 rad/s), hopping and reactions: the renderer's most, 30 a second. */
export const MOVING_FRAME_MS = 1000 / 30;
/** Walking: the bob of 0.095 units (under 3 px) at 5 rad/s moves at most 14 px a second. */
export const WALKING_FRAME_MS = 1000 / 15;
/**
 * Sleeping: a 2 % breath lifts the head's top by under a pixel (0.9 px) at
 * 1.6 rad/s, at most 1.4 px a second. Every drawn frame keeps the browser's
 * display link running for about half a second after it, so one frame a
 * second lets it rest between breaths' frames through a whole sleep.
 */
export const BREATHING_FRAME_MS = 1000;
const BLINK_MS = 200;
/** The most a frame moves the scene clock beyond the delay its predecessor asked for (a late timer, a busy page). */
const CLOCK_SLACK_S = 0.05;
const BLINK_GAP_MS = { min: 2600, max: 5000 };

/** Actions whose pose changes from frame to frame. */
const MOVING_ACTIONS: ReadonlySet<RendererAction> = new Set(["wave", "attention"]);
/** Reactions that only change the face or nothing drawn; the others move the body. */
const STILL_REACTIONS: ReadonlySet<ReactionKind> = new Set(["love", "proud", "wink", "yawn", "annoyed"]);

/** The eyes' blink clock, in page milliseconds: closed from `at` for a fifth of a second. */
export type Blink = { at: number };

export function firstBlink(now: number, random: () => number = Math.random): Blink {
  return { at: now + BLINK_GAP_MS.min + random() * (BLINK_GAP_MS.max - BLINK_GAP_MS.min) };
}

/** The blink clock at `now`: a blink that is over is followed by the next one. */
export function advanceBlink(blink: Blink, now: number, random: () => number = Math.random): Blink {
  return now > blink.at + BLINK_MS ? firstBlink(now, random) : blink;
}

export function eyesClosedByBlink(blink: Blink, now: number): boolean {
  return now >= blink.at && now <= blink.at + BLINK_MS;
}

export type DrawnPose = { action: RendererAction; reaction: ReactionKind | null };

/**
 * Milliseconds until the pose drawn at `now` changes by itself: the next frame
 * of a motion, else the next edge of a blink (closing or opening the eyes).
 * Changes that come from the page (look, hover, action) draw a frame of their own.
 */
export function nextFrameDelay(pose: DrawnPose, blink: Blink, now: number): number {
  if (pose.reaction && !STILL_REACTIONS.has(pose.reaction)) return MOVING_FRAME_MS;
  if (MOVING_ACTIONS.has(pose.action)) return MOVING_FRAME_MS;
  if (pose.action === "walk") return WALKING_FRAME_MS;
  if (pose.action === "sleep") return BREATHING_FRAME_MS;
  const edge = now < blink.at ? blink.at : blink.at + BLINK_MS + 1;
  return Math.max(0, edge - now);
}

/**
 * How far a frame `delta` seconds after the one before moves the scene clock:
 * the time that passed, but no more than the delay that frame asked for plus
 * a twentieth of a second, so that a slow motion drawn a few times a second
 * keeps its speed and a page that stalled does not jump ahead.
 */
export function clockStep(deltaSeconds: number, askedMs: number): number {
  return Math.max(0, Math.min(deltaSeconds, askedMs / 1000 + CLOCK_SLACK_S));
}
