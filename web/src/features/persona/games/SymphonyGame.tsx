// The symphony game's screen: the conductor, the four note bubbles, the
// turn's status and the result card. Keys 1 to 4 play the notes; Escape or
// the exit button leave the game.
import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { ExitButton, GameMascot } from "./GameParts";
import { playUiSound } from "../mascot/sounds";
import { symphonyRecord } from "../settings";
import {
  NOTES,
  answerLimitOf,
  createSymphony,
  pressNote,
  stepSymphony,
  symphonyMascot,
  type SymphonyState,
  type SymphonyStep,
} from "./symphony";

/** Runs the game's clock on animation frames, standing still while the page is hidden. */
function useSymphony() {
  const [state, setState] = useState<SymphonyState>(() => createSymphony(readPersistedSetting(symphonyRecord)));
  const current = useRef(state);
  const apply = (step: SymphonyStep) => {
    current.current = step.state;
    setState(step.state);
    for (const sound of step.sounds) playUiSound(sound);
    if (step.storeRecord !== null) writePersistedSetting(symphonyRecord, step.storeRecord);
  };
  const applyRef = useRef(apply);
  applyRef.current = apply;
  useEffect(() => {
    let last: number | null = null;
    let frame = requestAnimationFrame(function tick(now) {
      if (document.visibilityState === "hidden") last = null;
      else {
        if (last !== null) applyRef.current(stepSymphony(current.current, (now - last) / 1000));
        last = now;
      }
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, []);
  return {
    state,
    press: (note: number) => applyRef.current(pressNote(current.current, note)),
    again: () => apply({ state: createSymphony(current.current.record), sounds: [], storeRecord: null }),
  };
}

function useKeys(onNote: (note: number) => void, onExit: () => void) {
  const latest = useRef({ onNote, onExit });
  latest.current = { onNote, onExit };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") latest.current.onExit();
      const note = NOTES.findIndex((candidate) => candidate.key === event.key);
      if (note >= 0 && !event.repeat) latest.current.onNote(note);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

const notesWord = (count: number, t: ReturnType<typeof useTranslate>) =>
  count === 1 ? t("tobbinGame.note") : t("tobbinGame.notes");

function statusOf(state: SymphonyState, t: ReturnType<typeof useTranslate>) {
  const heading =
    state.phase === "listen"
      ? t("tobbinGame.tobbinTurn")
      : state.phase === "answer"
        ? t("tobbinGame.yourTurn")
        : t("tobbinGame.rhythm");
  const line =
    state.phase === "result"
      ? null
      : state.phase === "mistake" && state.timedOut
        ? t("tobbinGame.timeUp")
        : t(`tobbinGame.line_${state.phase}`);
  return { heading, line };
}

function ResultCard({ state, onAgain, onExit }: { state: SymphonyState; onAgain(): void; onExit(): void }) {
  const t = useTranslate();
  return (
    <div className="space-y-2 rounded-2xl bg-white/90 p-6 text-center shadow-xl" role="status">
      <p className="text-xs font-semibold tracking-widest">
        {state.newRecord ? t("tobbinGame.newRecord") : t("tobbinGame.thanks")}
      </p>
      <p className="text-lg">
        {state.score === 0
          ? t("tobbinGame.warmUp")
          : `${state.score} ${state.score === 1 ? t("tobbinGame.noteRemembered") : t("tobbinGame.notesRemembered")}.`}
      </p>
      <p>{t("tobbinGame.yourRecord", { record: state.record, unit: notesWord(state.record, t) })}</p>
      <div className="flex justify-center gap-2">
        <button type="button" className="rounded-full bg-primary px-4 py-1.5 text-primary-foreground" onClick={onAgain}>
          {t("tobbinGame.encore")}
        </button>
        <button type="button" className="rounded-full border px-4 py-1.5" onClick={onExit}>
          {t("tobbinGame.backToDesktop")}
        </button>
      </div>
    </div>
  );
}

export function SymphonyGame({ onExit }: { onExit(): void }) {
  const t = useTranslate();
  const game = useSymphony();
  const { state } = game;
  useKeys(game.press, onExit);
  const mascot = symphonyMascot(state);
  const status = statusOf(state, t);
  const counted = state.phase === "result" ? state.score : state.sequence.length;
  const secondsLeft = Math.max(0, Math.ceil(answerLimitOf(state.sequence.length) - state.elapsed));
  return (
    <section
      aria-label="Tobbin Symphony"
      className="fixed inset-0 flex flex-col items-center justify-between bg-[#fdf6ec]/95 p-6 text-[#3b3224]"
    >
      <header className="flex w-full items-start justify-between">
        <div>
          <p className="text-xs font-semibold tracking-widest">{t("tobbinGame.symphonyKicker")}</p>
          <h2 className="text-2xl font-bold">Tobbin Symphony</h2>
        </div>
        <p className="text-lg" data-testid="symphony-counter">{`♫ ${counted} ${notesWord(counted, t)}`}</p>
        <ExitButton onExit={onExit} />
      </header>
      <div className="flex flex-col items-center gap-2">
        <div className="size-40">
          <GameMascot action={mascot.action} reaction={mascot.reaction} reactionId={state.sequence.length} />
        </div>
        <p className="text-xs font-semibold tracking-widest">{status.heading}</p>
        {status.line && <p>{status.line}</p>}
      </div>
      {state.phase === "result" ? (
        <ResultCard state={state} onAgain={game.again} onExit={onExit} />
      ) : (
        <div className="flex gap-4">
          {NOTES.map((note, index) => (
            <button
              key={note.name}
              type="button"
              aria-label={t("tobbinGame.noteButton", { name: note.name, key: note.key })}
              aria-pressed={state.lit === index}
              disabled={state.phase !== "answer"}
              className="flex size-20 items-center justify-center rounded-full text-3xl shadow transition-transform aria-pressed:scale-110"
              style={{ background: state.lit === index ? note.colour : note.pale, color: note.colour }}
              onClick={() => game.press(index)}
            >
              {note.shape}
            </button>
          ))}
        </div>
      )}
      <footer className="flex w-full justify-between text-sm">
        <span>{t("tobbinGame.record", { record: state.record, unit: notesWord(state.record, t) })}</span>
        <span>
          {state.phase === "answer"
            ? `${state.cursor} / ${state.sequence.length} · ${secondsLeft}s`
            : t("tobbinGame.clickHint")}
        </span>
      </footer>
    </section>
  );
}
