import { describe, expect, it } from "vitest";
import {
  answerLimitOf,
  beatOf,
  createSymphony,
  parseRecord,
  pressNote,
  stepSymphony,
  type SymphonyState,
} from "./symphony";

/** Steps in frames of 1/20 s until `done` (at most `seconds`), gathering the sounds. */
function run(state: SymphonyState, seconds: number, done: (state: SymphonyState) => boolean = () => false) {
  const sounds: string[] = [];
  let current = state;
  for (let t = 0; t < seconds && !done(current); t += 0.05) {
    const step = stepSymphony(current, 0.05, () => 0.6);
    sounds.push(...step.sounds);
    current = step.state;
  }
  return { state: current, sounds };
}

const answering = (record = 0) =>
  run(
    createSymphony(record, () => 0.3),
    10,
    (state) => state.phase === "answer",
  ).state;

describe("Tobbin Symphony", () => {
  it("plays its sequence after the intro, then waits for the answer", () => {
    const start = createSymphony(0, () => 0.3);
    expect(start).toMatchObject({ phase: "intro", sequence: [1], score: 0 });
    const { state, sounds } = run(start, 10, (current) => current.phase === "answer");
    expect(state).toMatchObject({ phase: "answer", cursor: 0 });
    expect(sounds).toEqual(["symphonyRe"]);
  });

  it("a whole answer scores, stores a new record, and adds one note", () => {
    const done = pressNote(answering(), 1);
    expect(done.state).toMatchObject({ phase: "success", score: 1, record: 1, newRecord: true });
    expect(done.sounds).toEqual(["symphonyRe", "gameCombo"]);
    expect(done.storeRecord).toBe(1);
    const next = run(done.state, 2, (state) => state.phase === "listen").state;
    expect(next.sequence).toEqual([1, 2]);
    expect(pressNote(answering(5), 1).storeRecord).toBeNull();
  });

  it("a wrong note ends in the result after the encouragement", () => {
    const wrong = pressNote(answering(), 3);
    expect(wrong.state).toMatchObject({ phase: "mistake", timedOut: false });
    expect(wrong.sounds).toEqual(["symphonySol", "symphonyError"]);
    expect(run(wrong.state, 0.9 + 0.01).state.phase).toBe("encourage");
    expect(run(wrong.state, 0.95 + 2.2 + 0.1).state.phase).toBe("result");
  });

  it("an answer left idle times out", () => {
    const limit = answerLimitOf(1);
    expect(limit).toBeCloseTo(9.2);
    const waited = run(answering(), limit - 0.1);
    expect(waited.state.phase).toBe("answer");
    const late = run(waited.state, 0.3);
    expect(late.state).toMatchObject({ phase: "mistake", timedOut: true });
    expect(late.sounds).toEqual(["symphonyError"]);
  });

  it("notes are heard only while answering, and a long frame counts 0.1 s", () => {
    const intro = createSymphony(0);
    expect(pressNote(intro, 0).state).toBe(intro);
    expect(stepSymphony(intro, 5).state.elapsed).toBeCloseTo(0.1);
  });

  it.each([
    [0, 0.72],
    [10, 0.54],
    [16, 0.432],
    [17, 0.42],
    [40, 0.42],
  ])("after %i sequences the beat is %f s", (score, beat) => {
    expect(beatOf(score)).toBeCloseTo(beat);
  });

  it.each([
    [null, 0],
    ["7", 7],
    ["-2", 0],
    ["3.5", 0],
    ["tanti", 0],
  ])("a stored record %j reads as %i", (raw, record) => {
    expect(parseRecord(raw)).toBe(record);
  });
});
