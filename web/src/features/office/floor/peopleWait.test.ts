import { afterEach, describe, expect, it, vi } from "vitest";
import { peopleKnown, PEOPLE_WAIT_MS, waitForPeople } from "./peopleWait";

describe("the scene's wait for the people", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    { state: { rosterReady: true, presenceReady: true, sessions: 3 }, known: true },
    { state: { rosterReady: false, presenceReady: true, sessions: 3 }, known: false },
    { state: { rosterReady: true, presenceReady: false, sessions: 0 }, known: false },
    // Joined, but the presence state not handled yet.
    { state: { rosterReady: true, presenceReady: true, sessions: 0 }, known: false },
  ])("people known for $state: $known", ({ state, known }) => {
    expect(peopleKnown(state)).toBe(known);
  });

  it("starts the scene when the people are known, or after the wait at most", () => {
    vi.useFakeTimers();
    const heard = waitForPeople();
    const early = vi.fn();
    heard.whenReleased(early);
    vi.advanceTimersByTime(40);
    heard.release();
    expect(early).toHaveBeenCalledOnce();

    const silent = waitForPeople();
    const late = vi.fn();
    silent.whenReleased(late);
    vi.advanceTimersByTime(PEOPLE_WAIT_MS - 1);
    expect(late).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(late).toHaveBeenCalledOnce();
    silent.release();
    expect(late).toHaveBeenCalledOnce();
  });
});
