// The 3D scene's first task holds the main thread for a few hundred ms: the
// presence channel's replies that arrive meanwhile wait behind it, and the
// people would come a frame after the floor. So the scene starts once the
// people are known, or after a short wait at most.
import { createGate, type Gate } from "@/ui/lazy/gate";

/** The longest the scene waits for the people once the floor is shown. */
export const PEOPLE_WAIT_MS = 250;

export type PeopleState = { rosterReady: boolean; presenceReady: boolean; sessions: number };

/** Whether the floor can place the people now: the roster read and the presence state handled. */
export function peopleKnown({ rosterReady, presenceReady, sessions }: PeopleState): boolean {
  return rosterReady && presenceReady && sessions > 0;
}

/** A gate held from now until the people are known (`release`) or `limitMs` has passed. */
export function waitForPeople(limitMs = PEOPLE_WAIT_MS): Gate {
  const gate = createGate(limitMs);
  gate.hold();
  return gate;
}
