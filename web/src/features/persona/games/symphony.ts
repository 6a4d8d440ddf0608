// "Tobbin Symphony": the persona plays a growing sequence of four notes and
// the user plays it back. The state moves on with `stepSymphony` each frame
// and with `pressNote` on each note the user plays; both say which sounds
// to play and when the record changed.
import type { RendererAction, ReactionKind } from "../mascot/reactions";

export type Note = { name: string; shape: string; sound: SymphonySound; colour: string; pale: string; key: string };
export type SymphonySound = "symphonyDo" | "symphonyRe" | "symphonyMi" | "symphonySol";
type Sound = SymphonySound | "symphonyError" | "gameCombo" | "gameEnd";

export const NOTES: readonly Note[] = [
  { name: "Do", shape: "●", sound: "symphonyDo", colour: "#e88368", pale: "#ffe5dc", key: "1" },
  { name: "Re", shape: "◆", sound: "symphonyRe", colour: "#67aaa2", pale: "#dff3ed", key: "2" },
  { name: "Mi", shape: "▲", sound: "symphonyMi", colour: "#889de1", pale: "#e7ecff", key: "3" },
  { name: "Sol", shape: "✦", sound: "symphonySol", colour: "#c29a44", pale: "#fff0ca", key: "4" },
];

export type SymphonyPhase = "intro" | "listen" | "answer" | "success" | "mistake" | "encourage" | "result";

export type SymphonyState = {
  phase: SymphonyPhase;
  /** Seconds in the phase. */
  elapsed: number;
  sequence: number[];
  cursor: number;
  playbackIndex: number;
  lit: number | null;
  litUntil: number;
  score: number;
  record: number;
  newRecord: boolean;
  timedOut: boolean;
};

/** A step's outcome: the new state, the sounds to play, and the record to store when it grew. */
export type SymphonyStep = { state: SymphonyState; sounds: Sound[]; storeRecord: number | null };

const INTRO_S = 1.4;
const SUCCESS_S = 1.1;
const MISTAKE_S = 0.9;
const ENCOURAGE_S = 2.2;
const PRESS_LIT_S = 0.22;
const MAX_FRAME_S = 0.1;

export const beatOf = (score: number) => Math.max(0.42, 0.72 - 0.018 * score);
export const answerLimitOf = (length: number) => Math.min(30, 8 + 1.2 * length);
const randomNote = (random: () => number) => Math.min(3, Math.floor(random() * 4));

export function createSymphony(record: number, random: () => number = Math.random): SymphonyState {
  return {
    phase: "intro",
    elapsed: 0,
    sequence: [randomNote(random)],
    cursor: 0,
    playbackIndex: 0,
    lit: null,
    litUntil: 0,
    score: 0,
    record,
    newRecord: false,
    timedOut: false,
  };
}

const enter = (state: SymphonyState, phase: SymphonyPhase, patch: Partial<SymphonyState> = {}): SymphonyState => ({
  ...state,
  phase,
  elapsed: 0,
  lit: null,
  litUntil: 0,
  ...patch,
});

function listen(state: SymphonyState): SymphonyStep {
  const beat = beatOf(state.score);
  const sounds: Sound[] = [];
  let playbackIndex = state.playbackIndex;
  while (playbackIndex < state.sequence.length && state.elapsed >= playbackIndex * beat) {
    sounds.push(NOTES[state.sequence[playbackIndex]].sound);
    playbackIndex += 1;
  }
  if (state.elapsed >= state.sequence.length * beat)
    return { state: enter(state, "answer", { cursor: 0, playbackIndex }), sounds, storeRecord: null };
  const current = Math.floor(state.elapsed / beat);
  const lit = state.elapsed - current * beat < 0.65 * beat ? state.sequence[current] : null;
  return { state: { ...state, playbackIndex, lit }, sounds, storeRecord: null };
}

/** One frame of `dt` seconds (at most 0.1 s counts). */
export function stepSymphony(previous: SymphonyState, dt: number, random: () => number = Math.random): SymphonyStep {
  const state = { ...previous, elapsed: previous.elapsed + Math.min(Math.max(dt, 0), MAX_FRAME_S) };
  const quiet = (next: SymphonyState): SymphonyStep => ({ state: next, sounds: [], storeRecord: null });
  switch (state.phase) {
    case "intro":
      return quiet(state.elapsed >= INTRO_S ? enter(state, "listen", { playbackIndex: 0 }) : state);
    case "listen":
      return listen(state);
    case "answer":
      if (state.elapsed >= answerLimitOf(state.sequence.length))
        return { state: enter(state, "mistake", { timedOut: true }), sounds: ["symphonyError"], storeRecord: null };
      return quiet(state.lit !== null && state.elapsed >= state.litUntil ? { ...state, lit: null } : state);
    case "success":
      if (state.elapsed < SUCCESS_S) return quiet(state);
      return quiet(
        enter(state, "listen", { sequence: [...state.sequence, randomNote(random)], playbackIndex: 0, cursor: 0 }),
      );
    case "mistake":
      return quiet(state.elapsed >= MISTAKE_S ? enter(state, "encourage") : state);
    case "encourage":
      if (state.elapsed < ENCOURAGE_S) return quiet(state);
      return { state: enter(state, "result"), sounds: state.newRecord ? ["gameEnd"] : [], storeRecord: null };
    case "result":
      return quiet(state);
  }
}

/** The user plays `note`: heard only while answering. */
export function pressNote(state: SymphonyState, note: number): SymphonyStep {
  if (state.phase !== "answer" || !NOTES[note]) return { state, sounds: [], storeRecord: null };
  const lit = { ...state, lit: note, litUntil: state.elapsed + PRESS_LIT_S };
  const sound = NOTES[note].sound;
  if (state.sequence[state.cursor] !== note)
    return { state: enter(lit, "mistake", { timedOut: false }), sounds: [sound, "symphonyError"], storeRecord: null };
  const cursor = state.cursor + 1;
  if (cursor < state.sequence.length) return { state: { ...lit, cursor }, sounds: [sound], storeRecord: null };
  const score = state.score + 1;
  const grew = score > state.record;
  return {
    state: enter(lit, "success", {
      cursor,
      score,
      record: Math.max(state.record, score),
      newRecord: state.newRecord || grew,
    }),
    sounds: [sound, "gameCombo"],
    storeRecord: grew ? score : null,
  };
}

/** The conductor's gesture in each phase. */
export function symphonyMascot(state: SymphonyState): { action: RendererAction; reaction: ReactionKind | null } {
  switch (state.phase) {
    case "intro":
      return { action: "idea", reaction: null };
    case "listen":
      return { action: "think", reaction: null };
    case "answer":
      return { action: "search", reaction: null };
    case "success":
      return { action: "celebrate", reaction: null };
    case "mistake":
      return { action: "idle", reaction: "annoyed" };
    case "encourage":
      return { action: "wave", reaction: "greet" };
    case "result":
      return { action: state.newRecord ? "dance" : "relax", reaction: null };
  }
}

/** The record as the persistent store keeps it: decimal text; anything else reads as 0. */
export function parseRecord(raw: string | null): number {
  const value = raw === null ? NaN : Number(raw);
  return Number.isInteger(value) && value >= 0 ? value : 0;
}
