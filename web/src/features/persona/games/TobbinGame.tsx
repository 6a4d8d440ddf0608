// A game of the persona window, loaded when first played; while it runs the
// html element carries "tobbin-game-active".
import { lazy, Suspense, useEffect } from "react";
import type { GameKind } from "./useGameGesture";

const SymphonyGame = lazy(() => import("./SymphonyGame").then((module) => ({ default: module.SymphonyGame })));
const StarsGame = lazy(() => import("./StarsGame").then((module) => ({ default: module.StarsGame })));

export function TobbinGame({ kind, onExit }: { kind: GameKind; onExit(): void }) {
  useEffect(() => {
    document.documentElement.classList.add("tobbin-game-active");
    return () => document.documentElement.classList.remove("tobbin-game-active");
  }, []);
  return (
    <Suspense fallback={null}>
      {kind === "symphony" ? <SymphonyGame onExit={onExit} /> : <StarsGame onExit={onExit} />}
    </Suspense>
  );
}
