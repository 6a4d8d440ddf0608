import { describe, expect, it } from "vitest";
import {
  EMPTY_SNAPSHOT,
  ideaFromText,
  keyboardMove,
  nextVote,
  prototypeCandidate,
  voteTally,
  type TableMaterial,
} from "./sessionSnapshot";

const vote = (material_id: string, who: string, value: 1 | -1, agent = false) => ({
  material_id,
  user_id: agent ? null : who,
  agent_id: agent ? who : null,
  value,
});

describe("votes at the table", () => {
  it("tally people and agents, and find the user's own vote", () => {
    const votes = [vote("m", "ann", 1), vote("m", "bob", -1), vote("m", "musa", 1, true), vote("x", "ann", -1)];
    expect(voteTally(votes, "m", "ann")).toEqual({ likes: 2, dislikes: 1, net: 1, own: 1 });
    expect(voteTally(votes, "m", "musa").own).toBe(0);
  });

  it.each([
    [0, 1, 1],
    [1, 1, 0],
    [-1, 1, 1],
    [1, -1, -1],
    [-1, -1, 0],
  ] as const)("with own vote %i, pressing %i sends %i", (own, pressed, sent) => {
    expect(nextVote(own, pressed)).toBe(sent);
  });

  it("confirm the most voted prototype, ties to the later updated one", () => {
    const material = (id: string, updated_at: string): TableMaterial =>
      ({ id, updated_at, prototype_version: 1 }) as TableMaterial;
    const snapshot = {
      ...EMPTY_SNAPSHOT,
      materials: [material("a", "2026-01-01"), material("b", "2026-01-02"), material("c", "2026-01-03")],
      votes: [vote("a", "ann", 1), vote("b", "ann", 1), vote("c", "bob", -1)],
    };
    expect(prototypeCandidate(snapshot)?.id).toBe("b");
  });
});

describe("ideas", () => {
  it.each([
    ["Titolo\ncorpo dell'idea", { title: "Titolo", body: "corpo dell'idea" }],
    ["Solo titolo", { title: "Solo titolo", body: "" }],
    ["x".repeat(200), { title: `${"x".repeat(159)}…`, body: "x".repeat(200) }],
  ])("split %j", (text, idea) => {
    expect(ideaFromText(text)).toEqual(idea);
  });
});

describe("moving a sheet with the keyboard", () => {
  const sheet = { width: 260, height: 120 };
  const board = { width: 1000, height: 600 };
  it.each([
    ["ArrowRight", { x: 100, y: 100 }, { x: 115, y: 100 }],
    ["ArrowUp", { x: 100, y: 100 }, { x: 100, y: 85 }],
    ["ArrowLeft at the left edge stays 10 px inside", { x: 12, y: 100 }, { x: 10, y: 100 }],
    ["ArrowRight at the right edge stays 10 px inside", { x: 725, y: 100 }, { x: 730, y: 100 }],
    ["ArrowDown at the bottom stays 10 px inside", { x: 100, y: 468 }, { x: 100, y: 470 }],
  ])("%s", (key, at, to) => {
    expect(keyboardMove(key.split(" ")[0], at, sheet, board)).toEqual(to);
  });

  it("leaves other keys alone", () => {
    expect(keyboardMove("Enter", { x: 100, y: 100 }, sheet, board)).toBeNull();
  });
});
