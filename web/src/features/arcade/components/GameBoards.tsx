// The board of each game while it is played, from the backend's state.
import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Input } from "@/ui/kit";
import { MEMORY_SYMBOLS } from "../model/games";
import type { ArcadeMatch, Stroke } from "../model/snapshot";
import type { ArcadeMatchState } from "../model/useArcadeMatch";
import { DrawingBoard } from "./DrawingBoard";

type BoardProps = { match: ArcadeMatch; userId: string; game: ArcadeMatchState };

const list = <T,>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

export function GameBoard(props: BoardProps) {
  switch (props.match.kind) {
    case "quiz":
      return <QuizBoard {...props} />;
    case "memory":
      return <MemoryBoard {...props} />;
    case "words":
      return <WordsBoard {...props} />;
    default:
      return <DrawBoard {...props} />;
  }
}

function QuizBoard({ match, userId, game }: BoardProps) {
  const t = useTranslate();
  const state = match.state;
  const options = list<string>(state.options);
  const answered = list<string>(state.answered);
  const reveal = state.phase === "reveal";
  const mine = answered.includes(userId);
  const player = match.players.some((entry) => entry.id === userId);
  return (
    <div className="space-y-3" data-testid="arcade-quiz" data-round={match.round} data-phase={String(state.phase)}>
      <p className="text-xs font-semibold tracking-wide text-violet-700">
        {t("arcade.question")}
        {match.round + 1}
        {t("arcade.questionOf")}
        {String(state.category ?? "")}
      </p>
      <p className="text-lg font-medium">{String(state.question ?? "")}</p>
      <div className="grid gap-2 sm:grid-cols-2">
        {options.map((option, index) => {
          const right = reveal && state.answer === index;
          return (
            <Button
              key={index}
              variant={right ? "default" : "outline"}
              className="justify-start"
              disabled={!player || mine || reveal || game.busy}
              onClick={() => void game.command("answer", { answer: index })}
            >
              {"ABCD"[index]}. {option}
              {right ? " ✓" : ""}
            </Button>
          );
        })}
      </div>
      <p className="text-sm" role="status">
        {reveal ? t("arcade.rightAnswer") : mine ? t("arcade.answerRecorded") : t("arcade.chooseAnswer")}
      </p>
      <p className="text-xs text-muted-foreground">
        {answered.length}/{match.players.length}
        {t("arcade.answers")}
      </p>
    </div>
  );
}

function MemoryBoard({ match, userId, game }: BoardProps) {
  const t = useTranslate();
  const shown = new Map<number, number>();
  for (const card of [
    ...list<{ index: number; symbol: number }>(match.state.matched),
    ...list<{ index: number; symbol: number }>(match.state.flipped),
  ])
    shown.set(card.index, card.symbol);
  const myTurn = match.players[match.turn]?.id === userId && match.state.phase === "answer";
  return (
    <div className="grid grid-cols-4 gap-2 sm:grid-cols-8" data-testid="arcade-memory">
      {Array.from({ length: 16 }, (_, index) => {
        const symbol = shown.get(index);
        const face = symbol === undefined ? null : MEMORY_SYMBOLS[symbol];
        return (
          <button
            key={index}
            type="button"
            className="aspect-square rounded-lg border bg-violet-50 text-2xl disabled:opacity-90"
            aria-label={`${t("arcade.card")}${index + 1}${face ? `: ${face}` : t("arcade.covered")}`}
            disabled={!myTurn || face !== null || game.busy}
            onClick={() => void game.command("flip", { card: index })}
          >
            {face ?? ""}
          </button>
        );
      })}
    </div>
  );
}

function WordsBoard({ match, userId, game }: BoardProps) {
  const t = useTranslate();
  const [word, setWord] = useState("");
  const myTurn = match.players[match.turn]?.id === userId;
  const used = list<string>(match.state.used);
  const timedOut = typeof match.state.lastTimeout === "string" ? match.state.lastTimeout : null;
  return (
    <div className="space-y-3" data-testid="arcade-words">
      <p className="text-center">
        {t("arcade.findWord")}{" "}
        <strong className="rounded bg-amber-100 px-2 text-2xl uppercase">{String(match.state.syllable ?? "")}</strong>
      </p>
      <form
        className="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          const sent = word.trim();
          if (!sent) return;
          // A word typed while this one was on its way stays in the field.
          void game
            .command("word", { word: sent })
            .then((done) => done && setWord((current) => (current.trim() === sent ? "" : current)));
        }}
      >
        <Input
          maxLength={32}
          value={word}
          disabled={!myTurn}
          placeholder={myTurn ? t("arcade.yourWord") : t("arcade.waitTurn")}
          aria-label={myTurn ? t("arcade.yourWord") : t("arcade.waitTurn")}
          onChange={(event) => setWord(event.target.value)}
        />
        <Button type="submit" disabled={!myTurn || game.busy || !word.trim()}>
          {t("arcade.passBomb")}
        </Button>
      </form>
      {timedOut ? (
        <p className="text-sm text-rose-700">
          {t("arcade.timeoutFor")}
          {timedOut}.
        </p>
      ) : null}
      <ul className="flex flex-wrap gap-1 text-xs">
        {used.slice(-12).map((entry) => (
          <li key={entry} className="rounded bg-slate-100 px-2 py-0.5">
            {entry}
          </li>
        ))}
      </ul>
      <p className="text-[11px] text-muted-foreground">{t("arcade.wordsCredit")}</p>
    </div>
  );
}

function DrawBoard({ match, userId, game }: BoardProps) {
  const t = useTranslate();
  const [guess, setGuess] = useState("");
  const drawer = match.players[match.turn];
  const drawing = drawer?.id === userId && match.state.phase === "draw";
  const reveal = match.state.phase === "reveal";
  const guessed = list<string>(match.state.guessed).includes(userId);
  const player = match.players.some((entry) => entry.id === userId);
  const messages = list<{ name: string; text: string | null; correct: boolean }>(match.state.messages);
  const secret = game.snapshot?.secret_word ?? null;
  return (
    <div className="space-y-3" data-testid="arcade-draw">
      <p className="text-center">
        {reveal ? (
          <>
            {t("arcade.wordWas")} <strong>{String(match.state.answer ?? "")}</strong>
          </>
        ) : drawing && secret ? (
          <>
            {t("arcade.draw")} <strong data-testid="arcade-secret-word">{secret}</strong>
          </>
        ) : (
          <>
            {drawer?.name}
            {t("arcade.isDrawing")} · {Number(match.state.letters ?? 0)}
            {t("arcade.letters")}
          </>
        )}
      </p>
      <DrawingBoard
        strokes={list<Stroke>(match.state.strokes)}
        drawing={drawing}
        send={(stroke) => game.command("stroke", { stroke })}
        clear={() => void game.command("clear")}
      />
      {player && !drawing && !reveal ? (
        guessed ? (
          <p className="font-medium">{t("arcade.guessed")}</p>
        ) : (
          <form
            className="flex gap-2"
            onSubmit={(event) => {
              event.preventDefault();
              if (!guess.trim()) return;
              void game.command("guess", { guess: guess.trim() }).then((done) => done && setGuess(""));
            }}
          >
            <Input
              maxLength={40}
              value={guess}
              placeholder={t("arcade.guessPlaceholder")}
              aria-label={t("arcade.guessPlaceholder")}
              onChange={(event) => setGuess(event.target.value)}
            />
            <Button type="submit" disabled={game.busy || !guess.trim()}>
              {t("arcade.guess")}
            </Button>
          </form>
        )
      ) : null}
      <ul className="max-h-32 space-y-0.5 overflow-y-auto text-sm">
        {messages.map((message, index) => (
          <li key={index}>
            <strong>{message.name}</strong> {message.correct ? t("arcade.guessedRight") : message.text}
          </li>
        ))}
      </ul>
    </div>
  );
}
