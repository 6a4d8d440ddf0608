import { useEffect, useRef, useState, type ReactNode } from "react";
import type { OverlaySize } from "../model/layoutPaths";

const ENTER_MS = 380;
const EXIT_MS = 480;

type Motion = "page-overlay-expand" | "page-overlay-reduce" | null;

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

export type PageOverlayProps = {
  size: OverlaySize | null;
  children: ReactNode;
  onBackdrop?: () => void;
  onExited?: () => void;
};

/** The window above the office in which workspace pages open and from which they shrink away. */
export function PageOverlay({ size, children, onBackdrop, onExited }: PageOverlayProps) {
  const [shownSize, setShownSize] = useState<OverlaySize | null>(size);
  const [motion, setMotion] = useState<Motion>(null);
  const onExitedRef = useRef(onExited);
  onExitedRef.current = onExited;
  const wasOpen = useRef(size !== null);

  useEffect(() => {
    const reduced = prefersReducedMotion();
    if (size !== null) {
      const opening = !wasOpen.current;
      wasOpen.current = true;
      setShownSize(size);
      if (!opening || reduced) return setMotion(null);
      setMotion("page-overlay-expand");
      const timer = setTimeout(() => setMotion(null), ENTER_MS);
      return () => clearTimeout(timer);
    }
    if (!wasOpen.current) return;
    wasOpen.current = false;
    const finish = () => {
      setShownSize(null);
      setMotion(null);
      onExitedRef.current?.();
    };
    if (reduced) return finish();
    setMotion("page-overlay-reduce");
    const timer = setTimeout(finish, EXIT_MS);
    return () => clearTimeout(timer);
  }, [size]);

  if (shownSize === null) return null;
  const closing = motion === "page-overlay-reduce";
  return (
    <div
      className="page-overlay"
      data-testid="page-overlay"
      data-overlay-size={shownSize}
      data-overlay-motion={motion ?? undefined}
      data-overlay-closing={closing ? "true" : undefined}
      style={closing ? { pointerEvents: "none" } : undefined}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onBackdrop?.();
      }}
    >
      <div className="page-overlay-window" data-testid="page-overlay-window">
        <div className="page-overlay-content" data-testid="page-overlay-content">
          {children}
        </div>
      </div>
    </div>
  );
}
