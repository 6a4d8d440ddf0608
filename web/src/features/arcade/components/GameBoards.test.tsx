import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { ArcadeMatch } from "../model/snapshot";
import type { ArcadeMatchState } from "../model/useArcadeMatch";
import { GameBoard } from "./GameBoards";

const players = [
  { id: "ann", name: "Ann", score: 0 },
  { id: "bob", name: "Bob", score: 0 },
];
const match = (kind: ArcadeMatch["kind"], state: Record<string, unknown>, turn = 0): ArcadeMatch => ({
  id: "m1",
  kind,
  status: "playing",
  players,
  host_id: "ann",
  turn,
  round: 0,
  revision: 3,
  deadline: null,
  ends_at: null,
  state,
});
const game = (secret: string | null = null) =>
  ({
    busy: false,
    snapshot: { match: null, server_now: "2026-12-17T10:00:00Z", secret_word: secret },
    command: async () => true,
  }) as unknown as ArcadeMatchState;

describe("the game boards", () => {
  it("memory: turned cards show their fruit, and only the player on turn may turn more", () => {
    const state = { phase: "answer", flipped: [{ index: 2, symbol: 1 }], matched: [{ index: 5, symbol: 0 }] };
    const { rerender } = render(<GameBoard match={match("memory", state)} userId="ann" game={game()} />);
    expect(screen.getByRole("button", { name: "Carta 3: 🍒" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Carta 6: 🍋" })).toBeTruthy();
    expect((screen.getByRole("button", { name: "Carta 1, coperta" }) as HTMLButtonElement).disabled).toBe(false);
    rerender(<GameBoard match={match("memory", state)} userId="bob" game={game()} />);
    expect((screen.getByRole("button", { name: "Carta 1, coperta" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("draw: the word shows to the drawer alone, the others see its length", () => {
    const state = { phase: "draw", strokes: [], letters: 5, guessed: [], messages: [] };
    const { rerender } = render(<GameBoard match={match("draw", state)} userId="ann" game={game("gatto")} />);
    expect(screen.getByTestId("arcade-secret-word").textContent).toBe("gatto");
    rerender(<GameBoard match={match("draw", state)} userId="bob" game={game(null)} />);
    expect(screen.queryByTestId("arcade-secret-word")).toBeNull();
    expect(screen.getByText(/Ann sta disegnando · 5 lettere/)).toBeTruthy();
    expect(screen.getByPlaceholderText("Che cosa sta disegnando?")).toBeTruthy();
  });

  it("words and quiz: the syllable and the wait, the question and the count of answers", () => {
    render(
      <GameBoard
        match={match("words", { syllable: "ca", used: ["casa"], lastTimeout: "Bob" }, 1)}
        userId="ann"
        game={game()}
      />,
    );
    expect(screen.getByPlaceholderText("Aspetta il tuo turno…")).toBeTruthy();
    expect(screen.getByText("Tempo scaduto per Bob.")).toBeTruthy();
    render(
      <GameBoard
        match={match("quiz", {
          category: "Scienza",
          question: "Quante zampe?",
          options: ["6", "8", "10", "4"],
          answered: ["ann"],
          phase: "answer",
        })}
        userId="ann"
        game={game()}
      />,
    );
    expect(screen.getByText("Risposta registrata. Aspettiamo gli altri…")).toBeTruthy();
    expect(screen.getByText("1/2 risposte")).toBeTruthy();
  });
});
