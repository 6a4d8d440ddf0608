// The persona's moments: a greeting when the window opens, a welcome back
// after five minutes away, a thank-you when petted, and the celebrations of
// finished work. One shows at a time, as a speech bubble with a mascot
// animation, for six seconds.
import type { ReactionKind, RendererAction } from "../mascot/reactions";

export const MOMENT_MS = 6000;
export const RETURN_AFTER_MS = 5 * 60_000;
export const MOMENT_TOAST_ID = "tobbin-moment";

export type Moment = {
  id: number;
  action: Extract<RendererAction, "wave" | "celebrate" | "dance" | "relax">;
  reaction: Extract<ReactionKind, "greet" | "proud" | "love">;
  /** The title: a text key, or the persona's name. */
  title: string;
  /** A text key of the persona's dictionary. */
  message: string;
  /** The values the title and message texts name. */
  params?: Record<string, unknown>;
  href?: string;
};

/** The greeting's text for the local hour. */
export function greetingKey(hour: number): string {
  if (hour < 12) return "tobbin.morning";
  if (hour < 18) return "tobbin.afternoon";
  return "tobbin.evening";
}

export const greeting = (id: number, hour: number): Moment => ({
  id,
  action: "wave",
  reaction: "greet",
  title: "Tobbin",
  message: greetingKey(hour),
});

export const welcomeBack = (id: number): Moment => ({
  id,
  action: "wave",
  reaction: "greet",
  title: "Tobbin",
  message: "tobbin.returning",
});

export const petted = (id: number): Moment => ({
  id,
  action: "relax",
  reaction: "love",
  title: "Tobbin",
  message: "tobbin.petThanks",
});

/** Whether coming back after `awaySince` earns the welcome. */
export function welcomesBack(awaySince: number | null, now: number): boolean {
  return awaySince !== null && now - awaySince >= RETURN_AFTER_MS;
}
