// The mascot button in the persona window: its idle life, its head
// following the pointer, its body thrown about the desktop, its stroking
// and its squash away.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { toast } from "@/features/toasts";
import type { Moment } from "../updates/moments";
import { LOOKS_AROUND, WALK_PAUSE_AFTER_INTERACTION_MS, followStroke, type Stroke } from "../mascot/behaviour";
import { DesktopMascot } from "../mascot/DesktopMascot";
import type { Spin } from "../mascot/reactions";
import { playUiSound } from "../mascot/sounds";
import { useHeadLook } from "../mascot/useHeadLook";
import { useIdleBehaviour, usePageVisible } from "../mascot/useIdleBehaviour";
import { useMascotPhysics } from "../mascot/useMascotPhysics";
import { useGameGesture, type GameKind } from "../games/useGameGesture";
import type { TobbinWindowController } from "../window/tobbinWindow";

const SQUASH_MS = 420;

type Props = {
  controller: TobbinWindowController | null;
  busy: boolean;
  unread: number;
  tooltip: string;
  /** The moment the mascot is acting out, if any. */
  moment?: Moment | null;
  onOpenChat(): void;
  onSquashed(): void;
  /** Petting shows the persona's thank-you moment; without it a plain bubble says thanks. */
  onPetted?(): void;
  /** A game gesture was drawn over the mascot. */
  onGame?(kind: GameKind): void;
};

/** True until 30 s after the last interaction. */
function useWalkPause() {
  const [pausedUntil, setPausedUntil] = useState(0);
  const [, setTick] = useState(0);
  useEffect(() => {
    const left = pausedUntil - Date.now();
    if (left <= 0) return;
    const timer = setTimeout(() => setTick((n) => n + 1), left);
    return () => clearTimeout(timer);
  }, [pausedUntil]);
  const pause = useCallback(() => setPausedUntil(Date.now() + WALK_PAUSE_AFTER_INTERACTION_MS), []);
  return { paused: pausedUntil > Date.now(), pause };
}

export function MascotBody({
  controller,
  busy,
  unread,
  tooltip,
  moment,
  onOpenChat,
  onSquashed,
  onPetted,
  onGame,
}: Props) {
  const t = useTranslate();
  const button = useRef<HTMLButtonElement>(null);
  const visible = usePageVisible();
  const idle = useIdleBehaviour({ busy, paused: unread > 0 });
  const walkPause = useWalkPause();
  const [pokes, setPokes] = useState(0);
  const [spin, setSpin] = useState<Spin | null>(null);
  const [dismissing, setDismissing] = useState(false);
  const [hovered, setHovered] = useState(false);
  const stroke = useRef<Stroke | null>(null);
  const pettedAt = useRef<number | null>(null);

  const walking = !busy && unread === 0 && idle.action === "walk" && !walkPause.paused;
  const look = useHeadLook(visible && LOOKS_AROUND.has(idle.action), button);
  const physics = useMascotPhysics(
    controller,
    button,
    { enabled: visible && !dismissing, walking },
    {
      onSpin: (direction) => setSpin((previous) => ({ kind: "spin", id: (previous?.id ?? 0) + 1, direction })),
      onSquash: () => {
        playUiSound("squash");
        setDismissing(true);
      },
      onClick: () => {
        walkPause.pause();
        setPokes((count) => count + 1);
      },
      onInteraction: () => {
        walkPause.pause();
        idle.interrupt();
      },
    },
  );

  useEffect(() => {
    if (!dismissing) return;
    const timer = setTimeout(onSquashed, SQUASH_MS);
    return () => clearTimeout(timer);
  }, [dismissing, onSquashed]);

  const gesture = useGameGesture(!busy && onGame !== undefined, (kind) => {
    playUiSound("open");
    onGame?.(kind);
  });

  const onHoverMove = (event: React.PointerEvent<HTMLButtonElement>) => {
    physics.onPointerMove(event);
    gesture.move(event);
    if (event.buttons !== 0 || event.pointerType === "touch" || busy) return;
    const result = followStroke(stroke.current, event.screenX, Date.now(), pettedAt.current);
    stroke.current = result.stroke;
    if (result.petted) {
      pettedAt.current = Date.now();
      if (onPetted) onPetted();
      else toast("Tobbin", { description: t("tobbin.petThanks"), id: "tobbin-moment" });
    }
  };

  const label = unread > 0 ? `${t("tobbin.talk")} · ${t("tobbin.unread")}` : t("tobbin.talk");
  const action = unread > 0 ? "attention" : walking ? "walk" : idle.action;
  return (
    <button
      ref={button}
      type="button"
      className="desktop-tobbin-mascot"
      style={{ position: "absolute", left: 2, top: 2, width: 124, height: 144 }}
      aria-label={label}
      title={tooltip}
      data-mascot-notification-anchor="mascot"
      data-chat-open="false"
      data-notification-visible="false"
      data-dragging={physics.isDragging() ? "true" : "false"}
      data-dismissing={dismissing ? "true" : undefined}
      onPointerDown={(event) => {
        gesture.press(event);
        physics.onPointerDown(event);
      }}
      onPointerMove={onHoverMove}
      onPointerUp={(event) => {
        physics.onPointerUp(event);
        gesture.release(false);
      }}
      onPointerCancel={(event) => {
        physics.onPointerCancel(event);
        gesture.release(true);
      }}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => {
        setHovered(false);
        stroke.current = null;
      }}
      onDoubleClick={onOpenChat}
      onKeyDown={(event) => {
        if (event.key !== "Enter" && event.key !== " ") return;
        event.preventDefault();
        onOpenChat();
      }}
    >
      <DesktopMascot
        action={action}
        facing={idle.facing}
        busy={busy}
        look={look}
        hovered={hovered}
        pokes={pokes}
        grounded
        spin={spin}
        momentAction={moment?.action ?? null}
        momentReaction={moment ? { kind: moment.reaction, id: moment.id } : null}
        className="size-full"
      />
    </button>
  );
}
