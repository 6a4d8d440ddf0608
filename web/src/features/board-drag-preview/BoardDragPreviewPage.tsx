import { useEffect } from "react";
import { requireShell } from "@/platform/shell/pageApi";
import { createBoardDragPreview, PREVIEW_GRIP } from "./boardDragPreview";

/** Sent to every window by a preview page once it is drawn, with its window's label. */
export const BOARD_PREVIEW_READY_EVENT = "board-preview-ready";

/** The page of the preview window: the board's picture filling the window, then word to the dragging window. */
export function BoardDragPreviewPage() {
  useEffect(() => {
    const query = new URLSearchParams(window.location.search);
    const title = query.get("title") || "Board";
    document.documentElement.classList.toggle("dark", query.get("dark") === "1");
    document.documentElement.style.background = "transparent";
    document.body.style.background = "transparent";
    const preview = createBoardDragPreview({ title }, PREVIEW_GRIP);
    Object.assign(preview.style, { left: "0px", top: "0px", width: "100%", height: "100%" });
    // Told once the picture is in the page. Not from an animation frame: the
    // window stays hidden until the dragging window hears this, and a
    // hidden page draws no frames.
    const shell = requireShell();
    void shell.emit(BOARD_PREVIEW_READY_EVENT, { label: shell.label }).catch(() => undefined);
    return () => {
      preview.remove();
    };
  }, []);
  return null;
}
