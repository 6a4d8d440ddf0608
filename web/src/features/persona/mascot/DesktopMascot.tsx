// Where the mascot appears: a box with the page's mascot state in data
// attributes and the lazily loaded 3D drawing inside it.
import { lazy, Suspense, useEffect, useRef, useState } from "react";
import { pokeReaction, type MascotState, type Reaction } from "./reactions";
import { playUiSound } from "./sounds";

const MascotCanvas = lazy(() => import("./MascotCanvas"));

export type DesktopMascotProps = MascotState & { fill?: number; className?: string };

/** True while the element is on screen and the page is visible. */
function usePlaying(element: React.RefObject<HTMLElement | null>): boolean {
  const [onScreen, setOnScreen] = useState(true);
  const [visible, setVisible] = useState(() => document.visibilityState !== "hidden");
  useEffect(() => {
    const onVisibility = () => setVisible(document.visibilityState !== "hidden");
    document.addEventListener("visibilitychange", onVisibility);
    const target = element.current;
    const observer =
      target && typeof IntersectionObserver !== "undefined"
        ? new IntersectionObserver((entries) => setOnScreen(entries.some((entry) => entry.isIntersecting)))
        : null;
    if (target) observer?.observe(target);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      observer?.disconnect();
    };
  }, [element]);
  return onScreen && visible;
}

function usePrefersCalm(): boolean {
  const [calm, setCalm] = useState(() => window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false);
  useEffect(() => {
    const query = window.matchMedia?.("(prefers-reduced-motion: reduce)");
    if (!query) return;
    const onChange = () => setCalm(query.matches);
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, []);
  return calm;
}

/** The reaction the mascot shows for pokes and spins (it greets when it appears). */
function usePokeAndSpinReaction(pokes: number, spin: MascotState["spin"]): Reaction {
  const [reaction, setReaction] = useState<Reaction>({ kind: "greet", id: 0 });
  const recent = useRef<number[]>([]);
  const seenPokes = useRef(pokes);
  const seenSpin = useRef(spin?.id ?? null);
  useEffect(() => {
    if (pokes === seenPokes.current) return;
    seenPokes.current = pokes;
    const result = pokeReaction(recent.current, Date.now());
    recent.current = result.recent;
    playUiSound(result.kind);
    setReaction((previous) => ({ kind: result.kind, id: previous.id + 1 }));
  }, [pokes]);
  useEffect(() => {
    if (!spin || spin.id === seenSpin.current) return;
    seenSpin.current = spin.id;
    playUiSound("spin");
    setReaction((previous) => ({ kind: "spin", id: previous.id + 1 }));
  }, [spin]);
  return reaction;
}

export function DesktopMascot({ fill = 1, className, ...state }: DesktopMascotProps) {
  const box = useRef<HTMLDivElement>(null);
  const playing = usePlaying(box);
  const calm = usePrefersCalm();
  const own = usePokeAndSpinReaction(state.pokes, state.spin);
  const reaction = state.gameReaction ?? (!state.busy && state.momentReaction ? state.momentReaction : own);
  return (
    <div
      ref={box}
      className={["desktop-mascot", className].filter(Boolean).join(" ")}
      data-action={state.action}
      data-facing={state.facing}
      data-busy={state.busy ? "true" : "false"}
      data-testid="desktop-mascot"
    >
      <Suspense fallback={null}>
        <MascotCanvas state={state} reaction={reaction} playing={playing} calm={calm} fill={fill} />
      </Suspense>
    </div>
  );
}
