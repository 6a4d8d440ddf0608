import { useEffect, useState, type RefObject } from "react";

const TYPING_TARGETS =
  "input, textarea, select, [contenteditable='true'], [role='textbox'], [role='dialog'], [role='menu']";

/** Alt+C, away from text fields and dialogs, draws every card in its small form; again, back. */
export function useCompactMode(board: RefObject<HTMLElement | null>): boolean {
  const [compact, setCompact] = useState(false);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.repeat || !event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (event.code !== "KeyC") return;
      if ((event.target as Element | null)?.closest?.(TYPING_TARGETS)) return;
      event.preventDefault();
      setCompact((current) => !current);
      requestAnimationFrame(() => board.current?.querySelector<HTMLElement>("[data-card-id]")?.focus());
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [board]);
  return compact;
}
