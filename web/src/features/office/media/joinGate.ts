// What a zone call's join does first about the user's direct and group calls.
import type { CallCoordination } from "@/features/calls";

/** Joins nobody asked for: sitting at a zone with its automatic call, or at an arcade. */
const AUTOMATIC_JOINS = new Set(["zone", "arcade"]);

/**
 * Whether the join may go on. The user's own join ends the direct and group calls first. An automatic one
 * gives way to any call and ends none, not even one only just arriving that the coordination has not heard
 * of yet: a call ringing in, or a group invitation whose room is still being read.
 */
export async function clearedForJoin(
  origin: string,
  coordination: Pick<CallCoordination, "directActive" | "endDirect">,
): Promise<boolean> {
  if (AUTOMATIC_JOINS.has(origin)) return !coordination.directActive;
  await coordination.endDirect();
  return true;
}
