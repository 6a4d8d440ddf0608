// What the renderer draws for the page's mascot state: its action,
// expression and short reactions to pokes and spins.
import type { Look } from "./behaviour";

export type PageAction = "idle" | "walk" | "turn" | "wave" | "stretch" | "sleep" | "attention";
export type RendererAction =
  | "idle"
  | "walk"
  | "wave"
  | "work"
  | "relax"
  | "sleep"
  | "attention"
  | "celebrate"
  | "dance"
  | "think"
  | "search"
  | "idea"
  | "error";
export type ReactionKind =
  "spin" | "greet" | "poke" | "dizzy" | "love" | "proud" | "wink" | "yawn" | "surprise" | "annoyed";
export type Reaction = { kind: ReactionKind; id: number };
export type Spin = { kind: "spin"; id: number; direction: 1 | -1 };

export const REACTION_SECONDS: Record<ReactionKind, number> = {
  spin: 5.8,
  greet: 2.2,
  poke: 0.8,
  dizzy: 3.2,
  love: 2.4,
  proud: 2.2,
  wink: 1.2,
  yawn: 2.8,
  surprise: 1.4,
  annoyed: 0.9,
};

export type MascotState = {
  action: PageAction;
  facing: "right" | "left";
  busy: boolean;
  look: Look;
  hovered: boolean;
  pokes: number;
  grounded: boolean;
  spin: Spin | null;
  momentAction?: RendererAction | null;
  momentReaction?: Reaction | null;
  gameAction?: RendererAction | null;
  gameReaction?: Reaction | null;
};

const MAPPED: Record<PageAction, RendererAction> = {
  idle: "idle",
  walk: "walk",
  turn: "idle",
  wave: "wave",
  stretch: "relax",
  sleep: "sleep",
  attention: "attention",
};

/** The action drawn: a game's, else (when not busy) a moment's, else the page's, working while busy. */
export function rendererAction(state: MascotState): RendererAction {
  if (state.gameAction) return state.gameAction;
  if (!state.busy && state.momentAction) return state.momentAction;
  if (state.action === "idle" && state.busy) return "work";
  return MAPPED[state.action];
}

export function expressionOf(state: Pick<MascotState, "busy">): "focused" | "happy" {
  return state.busy ? "focused" : "happy";
}

const DIZZY_POKES = 3;
const DIZZY_WINDOW_MS = 1700;

/** Follows the poke counter: three pokes within 1.7 s make the mascot dizzy, and the count starts again. */
export function pokeReaction(recent: number[], now: number): { kind: "poke" | "dizzy"; recent: number[] } {
  const within = [...recent.filter((at) => now - at <= DIZZY_WINDOW_MS), now];
  if (within.length >= DIZZY_POKES) return { kind: "dizzy", recent: [] };
  return { kind: "poke", recent: within };
}
