import { useCallback, useEffect, useState } from "react";
import type { PageControls, ReportPageControls } from "@/features/board";
import { pageShortcutOf, samePageControls } from "../model/pageControls";

/** The controls the active view reports, and the page's undo/redo keys while `keysActive`. */
export function usePageControls(keysActive: boolean): { controls: PageControls | null; report: ReportPageControls } {
  const [controls, setControls] = useState<PageControls | null>(null);
  const report = useCallback<ReportPageControls>(
    (next) => setControls((current) => (samePageControls(current, next) ? current : next)),
    [],
  );
  useEffect(() => {
    if (!keysActive || !controls?.canWrite) return;
    const onKey = (event: KeyboardEvent) => {
      const shortcut = pageShortcutOf(event);
      if (shortcut === "undo" && controls.canUndo) controls.undo();
      else if (shortcut === "redo" && controls.canRedo) controls.redo();
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [keysActive, controls]);
  return { controls, report };
}
