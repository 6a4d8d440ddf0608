// The star game's screen: the field drawn on a canvas (the stars and the
// player's trail), the mascot to drag and throw, the clock and the score.
import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { ExitButton, GameMascot } from "./GameParts";
import { throwVelocity, type Body, type PointerSample } from "../mascot/physics";
import type { RendererAction, ReactionKind } from "../mascot/reactions";
import { playUiSound } from "../mascot/sounds";
import { starRecord } from "../settings";
import { createStars, resizeStars, starResultKey, stepStars, STAR_COUNT, type StarGame } from "./stars";

const AUTO_EXIT_S = 5;
const REFRESH_MS = 1000 / 30;

function drawField(canvas: HTMLCanvasElement, game: StarGame) {
  const ratio = Math.min(2, window.devicePixelRatio || 1);
  const { width, height } = game.bounds;
  if (canvas.width !== width * ratio) canvas.width = width * ratio;
  if (canvas.height !== height * ratio) canvas.height = height * ratio;
  const context = canvas.getContext("2d");
  if (!context) return;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.clearRect(0, 0, width, height);
  if (game.phase !== "playing") return;
  game.trail.forEach((point, i) => {
    context.fillStyle = `rgba(246, 181, 89, ${0.25 - 0.023 * i})`;
    context.beginPath();
    context.arc(point.x, point.y, 12 - i, 0, 2 * Math.PI);
    context.fill();
  });
  for (const star of game.stars) {
    if (star.collected) continue;
    const pulse = 1 + 0.08 * Math.sin(3 * game.elapsed + star.id);
    context.beginPath();
    for (let k = 0; k < 10; k += 1) {
      const radius = (k % 2 === 0 ? 18 : 8) * pulse;
      const angle = -Math.PI / 2 + (k * Math.PI) / 5;
      context.lineTo(star.x + radius * Math.cos(angle), star.y + radius * Math.sin(angle));
    }
    context.closePath();
    context.shadowColor = "#ffcc69";
    context.shadowBlur = 14;
    context.fillStyle = "#ffda82";
    context.fill();
    context.shadowBlur = 0;
    context.strokeStyle = "#b97929";
    context.lineWidth = 1.5;
    context.stroke();
  }
}

function mascotOf(game: StarGame): { action: RendererAction; reaction: ReactionKind | null } {
  if (game.phase === "intro")
    return game.elapsed < 0.7 ? { action: "idle", reaction: null } : { action: "idea", reaction: "surprise" };
  if (game.phase === "result") {
    const action = game.newRecord ? "dance" : "celebrate";
    if (game.elapsed < 2.5) return { action, reaction: "love" };
    return { action, reaction: game.score === STAR_COUNT ? "wink" : null };
  }
  return { action: game.elapsed < game.comboUntil ? "celebrate" : "idle", reaction: null };
}

type Drag = { offsetX: number; offsetY: number; samples: PointerSample[]; body: Body };

/** Runs the game on animation frames; the view is drawn again at most 30 times a second, and at once on a catch. */
function useStarGame(onExit: () => void) {
  const game = useRef(createStars(window.innerWidth, window.innerHeight, readPersistedSetting(starRecord)));
  const drag = useRef<Drag | null>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [shown, setShown] = useState(game.current);
  const exit = useRef(onExit);
  exit.current = onExit;
  useEffect(() => {
    let last: number | null = null;
    let drawnAt = 0;
    let frame = requestAnimationFrame(function tick(now) {
      const before = game.current;
      const { game: next, collected } = stepStars(
        before,
        last === null ? 0 : (now - last) / 1000,
        drag.current?.body ?? null,
      );
      last = now;
      game.current = next;
      if (collected > 0) playUiSound(next.airCombo >= 3 ? "gameCombo" : "gameStar");
      if (before.phase !== "result" && next.phase === "result") {
        drag.current = null;
        writePersistedSetting(starRecord, next.record);
        playUiSound("gameEnd");
      }
      if (canvas.current) drawField(canvas.current, next);
      if (collected > 0 || now - drawnAt >= REFRESH_MS) {
        drawnAt = now;
        setShown(next);
      }
      if (next.phase === "result" && next.elapsed >= AUTO_EXIT_S) exit.current();
      else frame = requestAnimationFrame(tick);
    });
    const onResize = () => {
      game.current = resizeStars(game.current, window.innerWidth, window.innerHeight);
    };
    const onBlur = () => (drag.current = null);
    window.addEventListener("resize", onResize);
    window.addEventListener("blur", onBlur);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("resize", onResize);
      window.removeEventListener("blur", onBlur);
    };
  }, []);

  const pointer = {
    onPointerDown(event: React.PointerEvent<HTMLElement>) {
      if (event.button !== 0 || game.current.phase !== "playing") return;
      event.currentTarget.setPointerCapture?.(event.pointerId);
      const body = { ...game.current.player, vx: 0, vy: 0, grounded: false };
      drag.current = {
        offsetX: event.clientX - body.x,
        offsetY: event.clientY - body.y,
        samples: [{ x: event.clientX, y: event.clientY, t: event.timeStamp }],
        body,
      };
    },
    onPointerMove(event: React.PointerEvent<HTMLElement>) {
      const held = drag.current;
      if (!held) return;
      held.samples = [...held.samples, { x: event.clientX, y: event.clientY, t: event.timeStamp }].slice(-20);
      held.body = { ...held.body, x: event.clientX - held.offsetX, y: event.clientY - held.offsetY };
    },
    onPointerUp(event: React.PointerEvent<HTMLElement>) {
      const held = drag.current;
      drag.current = null;
      if (!held || game.current.phase !== "playing") return;
      const velocity = throwVelocity(held.samples, event.timeStamp) ?? { vx: 0, vy: 0 };
      game.current = { ...game.current, player: { ...game.current.player, ...velocity, grounded: false } };
    },
    onPointerCancel() {
      drag.current = null;
    },
  };
  return { shown, canvas, pointer };
}

export function StarsGame({ onExit }: { onExit(): void }) {
  const t = useTranslate();
  const { shown: game, canvas, pointer } = useStarGame(onExit);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onExit();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onExit]);
  const mascot = mascotOf(game);
  const seconds = Math.ceil(game.remaining);
  return (
    <section aria-label="Tobbin acchiappastelle" className="fixed inset-0 bg-[#18203a]/90 text-white">
      <canvas ref={canvas} aria-hidden className="absolute inset-0 size-full" />
      <header className="absolute inset-x-0 top-0 flex items-start justify-between p-6">
        <div>
          <p className="text-xs font-semibold tracking-widest">EASTER EGG</p>
          <h2 className="text-2xl font-bold">Acchiappastelle</h2>
        </div>
        <p className="text-lg">{`★ ${game.score} / ${STAR_COUNT}`}</p>
        <p className={seconds <= 5 ? "text-lg font-bold text-[#ffcc69]" : "text-lg"} data-urgent={seconds <= 5}>
          {`${seconds}s`}
        </p>
        <ExitButton onExit={onExit} />
      </header>
      {game.phase === "intro" && (
        <div className="absolute left-1/2 top-1/3 -translate-x-1/2 space-y-1 rounded-2xl bg-white/90 p-6 text-center text-[#18203a]">
          <p className="text-xs font-semibold tracking-widest">{t("tobbinGame.cosmicBreak")}</p>
          <p className="text-lg font-bold">{t("tobbinGame.catchStars")}</p>
          <p>{t("tobbinGame.starsHow")}</p>
          <p className="text-sm">{t("tobbinGame.starsTime")}</p>
        </div>
      )}
      {game.phase === "playing" && game.elapsed < game.comboUntil && (
        <p className="absolute left-1/2 top-24 -translate-x-1/2 rounded-full bg-[#ffcc69] px-4 py-1 font-bold text-[#18203a]">
          {`COMBO ✦ ${game.airCombo}`}
        </p>
      )}
      {game.phase === "result" && (
        <div
          role="status"
          className="absolute left-1/2 top-1/3 -translate-x-1/2 space-y-1 rounded-2xl bg-white/90 p-6 text-center text-[#18203a]"
        >
          <p className="text-xs font-semibold tracking-widest">{t(starResultKey(game))}</p>
          <p className="text-lg">{t("tobbinGame.starsCaught", { count: game.score })}</p>
          <p>{t("tobbinGame.starRecordLine", { record: game.record })}</p>
          <button type="button" className="rounded-full border px-4 py-1.5" onClick={onExit}>
            {t("tobbinGame.backToDesktop")}
          </button>
        </div>
      )}
      <button
        type="button"
        aria-label={t("tobbinGame.dragTobbin")}
        className="absolute touch-none"
        style={{ left: game.player.x, top: game.player.y, width: 124, height: 144 }}
        {...pointer}
      >
        <GameMascot
          action={mascot.action}
          reaction={mascot.reaction}
          reactionId={game.phase === "result" ? 2 : 1}
          facing={game.player.direction === 1 ? "right" : "left"}
          grounded={game.player.grounded}
        />
      </button>
    </section>
  );
}
