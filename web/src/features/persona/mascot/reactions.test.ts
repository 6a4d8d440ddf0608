import { describe, expect, it } from "vitest";
import { pokeReaction, rendererAction, type MascotState } from "./reactions";

const state = (overrides: Partial<MascotState>): MascotState => ({
  action: "idle",
  facing: "right",
  busy: false,
  look: { rotateX: 0, rotateY: 0 },
  hovered: false,
  pokes: 0,
  grounded: true,
  spin: null,
  ...overrides,
});

describe("the action drawn", () => {
  it.each([
    { what: "idle", given: {}, drawn: "idle" },
    { what: "idle while busy works", given: { busy: true }, drawn: "work" },
    { what: "turn stands", given: { action: "turn" }, drawn: "idle" },
    { what: "stretch relaxes", given: { action: "stretch" }, drawn: "relax" },
    { what: "a moment wins when not busy", given: { action: "walk", momentAction: "celebrate" }, drawn: "celebrate" },
    { what: "busy ignores the moment", given: { busy: true, momentAction: "celebrate" }, drawn: "work" },
    { what: "a game wins over all", given: { busy: true, momentAction: "dance", gameAction: "think" }, drawn: "think" },
  ] as const)("$what", ({ given, drawn }) => {
    expect(rendererAction(state(given as Partial<MascotState>))).toBe(drawn);
  });
});

describe("pokes", () => {
  it("three within 1.7 s make the mascot dizzy, the fourth is a plain poke again", () => {
    const kinds: string[] = [];
    let recent: number[] = [];
    for (const at of [0, 500, 1000, 1200, 5000, 7000]) {
      const result = pokeReaction(recent, at);
      kinds.push(result.kind);
      recent = result.recent;
    }
    expect(kinds).toEqual(["poke", "poke", "dizzy", "poke", "poke", "poke"]);
  });

  it("pokes spread over more than 1.7 s stay plain", () => {
    const first = pokeReaction([], 0);
    const second = pokeReaction(first.recent, 1000);
    expect(pokeReaction(second.recent, 1800).kind).toBe("poke");
  });
});
